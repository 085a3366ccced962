function sp = check_species (sp, caller)
  % Species as velquor_species makes them, each rebuilt by velquor_species
  % from its fields (an efficiency, count, concentration or lifetime of NaN is one
  % not given), so that a
  % struct edited by hand meets the constructor's own checks and errors.
  % Fields the constructor does not take (such as States, set by hand) are
  % checked by those who read them, and kept.
  if (~ (isstruct (sp) && ~ isempty (sp) && all (isfield (sp, {'D', 'Count', 'Brightness', 'Efficiency'}))))
    error (sprintf ('velquor:%s:Species', caller), ...
           '%s: the species must be structs from velquor_species', caller);
  end
  base = {'D', 'Count', 'Brightness', 'Efficiency'};
  out = cell (1, numel (sp));
  for i = 1:numel (sp)
    s = sp(i);
    args = {};
    for name = fieldnames (s)'
      v = s.(name{1});
      % (NaN: not given; a species has a Count or a Concentration.)
      optional = {'Efficiency', 'Count', 'Concentration', 'DonorLifetime', 'AcceptorLifetime'};
      if (~ (any (strcmp (name{1}, optional)) && isnumeric (v) && isscalar (v) && isnan (v)))
        args(end+1:end+2) = {name{1}, v};
      end
    end
    try
      built = velquor_species (args{:});
    catch err
      if (~ strcmp (err.identifier, 'velquor:velquor_species:options'))
        rethrow (err);
      end
      pairs = reshape (args, 2, []);
      keep = ismember (pairs(1, :), base);
      built = velquor_species (pairs{:, keep});
      for f = setdiff (fieldnames (s)', base, 'stable')
        built.(f{1}) = s.(f{1});
      end
    end
    out{i} = built;
  end
  sp = [out{:}];
end
