function n = machine_cores ()
  % The processor cores the host sees: the native engine's default threads.
  if (exist ('nproc', 'builtin') || exist ('nproc'))
    n = nproc ();
  else
    n = feature ('numcores');
  end
end
