%MTCORRELATE  Sums behind a multiple-tau correlation (used by velquor_correlate).
%
%   R = mtcorrelate (X, Y, L, MAXLAG)
%   R = mtcorrelate (I, J, L, MAXLAG, M)
%   [R, GP] = mtcorrelate (X, Y, L, MAXLAG, [], K)
%   [R, GP] = mtcorrelate (I, J, L, MAXLAG, M, K)
%   [TAU, G, SE, GS] = mtcorrelate (X, Y, OPTIONS)
%
%   With M absent or empty, X and Y are count traces of equal length (real
%   double vectors of finite nonnegative counts; Y = [] correlates X with
%   itself). With M, I and J are ascending whole bin indices 0 .. M-1 of
%   single photons (a photon in bin k counts once there; repeats add up),
%   for a trace of M bins.
%
%   L is 8 or 16 lags per octave: level 0 has the lags 1 .. 2L bins, level
%   l > 0 the lags (L+1)*2^l .. 2L*2^l in steps of 2^l, over the trace
%   summed in blocks of 2^l bins (a last incomplete block dropped). Lags
%   run up to MAXLAG bins and while a level has at least one pair.
%
%   R has one row per lag: the lag in bins; the sum of x(t)*y(t+q) over the
%   P pairs of the level; the sum of the earlier members x(t) and of the
%   later members y(t+q) of those pairs; P; and
%     G = sum_products * P / (sum_earlier * sum_later) - 1.
%   GP (rows of R by K) holds that G for each of K equal pieces of
%   floor(bins/K) bins, correlated on their own with lags up to the
%   piece's length less one; NaN where a piece has no such lag.
%
%   With a cell OPTIONS of name-value pairs, this is the call of
%   velquor_correlate (which passes its options on as they were given):
%   the options are read and checked here, in velquor_correlate's words and
%   under its identifiers (velquor:velquor_correlate:*), and the outputs
%   are velquor_correlate's. Use that function.
%
%   Messages:
%     "Invalid number of inputs."
%     "Too many output arguments."
%     "Real double vectors expected."
%     "8 or 16 lags per octave expected."
%     "A whole maximal lag of at least 1 expected."
%     "A whole number of pieces of at least 1 expected."
%     "A number of pieces is needed for the second output."
%     "A whole number of bins expected."
%     "Ascending whole bin indices below the number of bins expected."
%     "Traces of the same length expected."
%     "Finite nonnegative counts expected."
%     "Out of memory."
