function peak_memory(mexdir, outfile)
% peak_memory(mexdir, outfile)
% Run in a fresh octave-cli: the peak resident memory that a dyewalk call
% at N = 1e7 adds, and that randn(3, N, 'single') alone adds, each against
% the 12*N bytes of the result. The peak is reset before each call through
% /proc/self/clear_refs, and read as VmHWM; the baseline is VmRSS before the
% call. Writes a JSON record to outfile.
  addpath(mexdir);
  N = 1e7;
  P = dyewalk(1, 1, 2, 10, 1);   % loads the MEX file and fills its pool
  A = randn(3, 10, 'single');
  clear P A
  rec.N = N;
  rec.output_bytes = 12 * N;
  [rec.dyewalk_peak_bytes, rec.dyewalk_kept_bytes] = added_memory(@() dyewalk(5e-7, 1, 2, N, 1));
  [rec.randn_peak_bytes, rec.randn_kept_bytes] = added_memory(@() randn(3, N, 'single'));
  fid = fopen(outfile, 'w');
  fputs(fid, jsonencode(rec));
  fclose(fid);
end
