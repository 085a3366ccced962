function e = laser_states (sp)
  % What the lasers excite in species SP, one column a state (one column
  % for a species without states): Brightness under the donor laser,
  % Efficiency, AcceptorBrightness under the acceptor laser, DonorLifetime
  % and AcceptorLifetime (NaN where not given).
  names = {'Brightness', 'Efficiency', 'AcceptorBrightness', 'DonorLifetime', 'AcceptorLifetime'};
  from = sp;
  if (isfield (sp, 'States') && ~ isempty (sp.States))
    from = sp.States;
  end
  for f = names
    e.(f{1}) = from.(f{1});
  end
end
