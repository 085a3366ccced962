function guard = quiet_door ()
  % Turns off the warnings of velquor_experiment and velquor_species about
  % unusual values until GUARD is cleared: for a second check of values
  % that were warned about where the user gave them.
  ids = {'velquor:velquor_experiment:largeStep', 'velquor:velquor_experiment:nearWalls', ...
         'velquor:velquor_experiment:fewSteps', 'velquor:velquor_species:unusualD', ...
         'velquor:velquor_species:lowBrightness'};
  saved = cellfun (@(id) warning ('off', id), ids);     % each id's own state
  guard = onCleanup (@() warning (saved));
end
