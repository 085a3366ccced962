function require (value, name, classes, attributes, caller)
  % Checks one argument with validateattributes and raises the failure
  % under the identifier velquor:<caller>:<name>, so that callers can tell
  % the toolbox's argument errors from any other.  No argument of the
  % toolbox is sparse: the arithmetic after the door would fail on one.
  % A real double scalar that plainly meets simple attributes is let
  % through without validateattributes, which costs about 0.1 ms a call;
  % anything else, and every failure, is judged by validateattributes.
  if (issparse (value))
    error (sprintf ('velquor:%s:%s', caller, name), '%s: %s must not be sparse', caller, name);
  end
  if (plainly_met (value, classes, attributes))
    return;
  end
  try
    validateattributes (value, classes, attributes, caller, name);
  catch err
    error (sprintf ('velquor:%s:%s', caller, name), '%s', err.message);
  end
end

function ok = plainly_met (v, classes, attributes)
  % True only when V, a real double or logical scalar of an allowed class,
  % meets every attribute, each of a kind known here; false says nothing.
  ok = isscalar (v) && isreal (v) && ((isa (v, 'double') && any (strcmp (classes, 'numeric'))) ...
                                      || (islogical (v) && any (strcmp (classes, 'logical'))));
  if (ok)
    v = double (v);
  end
  i = 1;
  while (ok && i <= numel (attributes))
    a = attributes{i};
    switch (a)
      case {'real', 'scalar', 'vector', 'nonempty'}
      case 'finite'
        ok = isfinite (v);
      case 'nonnan'
        ok = ~ isnan (v);
      case 'integer'
        ok = isfinite (v) && v == round (v);
      case 'positive'
        ok = v > 0;
      case 'nonnegative'
        ok = v >= 0;
      case {'>=', '<=', '<', '>'}
        i = i + 1;
        b = attributes{i};
        ok = isnumeric (b) && isscalar (b) && isreal (b) && ...
             ((a(1) == '>' && (v > b || (numel (a) == 2 && v == b))) || ...
              (a(1) == '<' && (v < b || (numel (a) == 2 && v == b))));
      otherwise
        ok = false;
    end
    i = i + 1;
  end
end

%!test
%! % (In the toolbox's private folder, whose functions this calls.)
%! old = cd (fullfile (fileparts (which ('velquor_simulate')), 'private'));
%! back = onCleanup (@() cd (old));
%! % The quick path lets through just what validateattributes does.
%! cases = {1, {'numeric'}, {'real', 'scalar', 'positive', 'finite'};
%!          0, {'numeric'}, {'real', 'scalar', 'positive', 'finite'};
%!          -0, {'numeric'}, {'nonnegative'};
%!          Inf, {'numeric'}, {'real', 'scalar', 'positive', 'finite'};
%!          NaN, {'numeric'}, {'real', 'scalar', 'nonnegative'};
%!          NaN, {'logical', 'numeric'}, {'scalar', 'real', 'nonnan'};
%!          true, {'logical', 'numeric'}, {'scalar', 'real', 'nonnan'};
%!          true, {'numeric'}, {'scalar'};
%!          single(2), {'numeric'}, {'scalar', 'integer'};
%!          int8(2), {'numeric'}, {'scalar', 'integer'};
%!          2.5, {'numeric'}, {'real', 'scalar', 'integer', '>=', 1};
%!          Inf, {'numeric'}, {'integer'};
%!          1, {'numeric'}, {'real', 'scalar', 'integer', '>=', 1, '<=', 1024};
%!          1025, {'numeric'}, {'real', 'scalar', 'integer', '>=', 1, '<=', 1024};
%!          2^32, {'numeric'}, {'scalar', 'integer', '>=', 0, '<', 2^32};
%!          2^32 - 1, {'numeric'}, {'scalar', 'integer', '>=', 0, '<', 2^32};
%!          0, {'numeric'}, {'>', 0};
%!          1i, {'numeric'}, {'scalar'};
%!          1i, {'numeric'}, {'real', 'scalar'};
%!          [1 2], {'numeric'}, {'real', 'scalar'};
%!          [], {'numeric'}, {'nonnegative'};
%!          'a', {'char'}, {};
%!          3, {'numeric'}, {'increasing'};
%!          struct(), {'numeric'}, {'scalar'};
%!          @sin, {'numeric'}, {'scalar'};
%!          {1}, {'numeric'}, {'scalar'}};
%! for i = 1:rows (cases)
%!   [v, cls, att] = cases{i, :};
%!   try
%!     validateattributes (v, cls, att);
%!     want = true;
%!   catch
%!     want = false;
%!   end
%!   try
%!     require (v, 'X', cls, att, 'caller');
%!     got = true;
%!   catch err
%!     assert (err.identifier, 'velquor:caller:X');
%!     got = false;
%!   end
%!   assert (got == want, 'case %d', i);
%! end
