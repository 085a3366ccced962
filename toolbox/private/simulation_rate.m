function rate = simulation_rate (sp, exc)
  % The rate (counts/s at W = 1) at which species SP's molecules are
  % simulated under the lasers EXC: the sum of what the lasers on at a time
  % excite, at its most.  The detection pass sorts each photon by laser and
  % dye by their rates, and thins away the surplus (us-ALEX: the laser off).
  donor = sp.Brightness + exc.DirectExcitation * sp.AcceptorBrightness;
  switch (exc.Alternation)
    case 'usALEX'
      rate = max (donor, sp.AcceptorBrightness);
    case 'PIE'
      rate = donor + sp.AcceptorBrightness;
    otherwise
      rate = donor;
  end
end
