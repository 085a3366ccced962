function names = result_fields ()
  % The fields of a result of velquor_simulate, in their order.
  names = {'Counts'; 'Timestamps'; 'Molecule'; 'BinTime'; 'Experiment'; 'Seed'; 'Version'; ...
           'Date'; 'Host'; 'Options'};
end
