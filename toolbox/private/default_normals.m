function n = default_normals ()
  % 'double' in Octave, whose single-precision randn has been found biased
  % (Octave 7.3: mean -0.004, variance 1.006); the host's own elsewhere.
  if (exist ('OCTAVE_VERSION', 'builtin'))
    n = 'double';
  else
    n = 'host';
  end
end
