function [peak, kept] = added_memory (f)
% [peak, kept] = added_memory (f)
% Bytes of resident memory that the call f() adds at its peak, and keeps
% while its result lives. The peak is reset first through
% /proc/self/clear_refs and read as VmHWM; the baseline is VmRSS before
% the call (Linux only).
  fid = fopen ('/proc/self/clear_refs', 'w');
  fputs (fid, '5');                % resets VmHWM to the current VmRSS
  fclose (fid);
  before = status_bytes ('VmRSS');
  X = f ();
  peak = status_bytes ('VmHWM') - before;
  kept = status_bytes ('VmRSS') - before;
end

function v = status_bytes (field)
  s = fileread ('/proc/self/status');
  t = regexp (s, [field ':\s*(\d+) kB'], 'tokens', 'once');
  v = str2double (t{1}) * 1024;
end
