function kb = vm_kb (field)
  % A memory figure of this process from /proc/self/status, in kB: 'VmRSS'
  % (resident now) or 'VmHWM' (the peak of resident memory).
  tok = regexp (fileread ('/proc/self/status'), [field ':\s*(\d+) kB'], 'tokens', 'once');
  kb = str2double (tok{1});
end
