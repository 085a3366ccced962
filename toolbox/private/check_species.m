function sp = check_species (sp, caller)
  % Species as velquor_species makes them, each rebuilt by velquor_species
  % from its fields (an efficiency of NaN is one not given), so that a
  % struct edited by hand meets the constructor's own checks and errors.
  if (~ (isstruct (sp) && ~ isempty (sp) && all (isfield (sp, {'D', 'Count', 'Brightness', 'Efficiency'}))))
    error (sprintf ('velquor:%s:Species', caller), ...
           '%s: the species must be structs from velquor_species', caller);
  end
  out = cell (1, numel (sp));
  for i = 1:numel (sp)
    s = sp(i);
    args = {};
    for name = fieldnames (s)'
      v = s.(name{1});
      if (~ (strcmp (name{1}, 'Efficiency') && isnumeric (v) && isscalar (v) && isnan (v)))
        args(end+1:end+2) = {name{1}, v};
      end
    end
    out{i} = velquor_species (args{:});
  end
  sp = [out{:}];
end
