function state = placement_stream (seed, index)
  % The state of rand that places the photons of stream INDEX of SEED in
  % their steps: apart from the stream of velquor_seed, so that drawing
  % timestamps changes no count.
  saved = rand ('state');
  rand ('state', double ([seed; index; 3]));
  state = rand ('state');
  rand ('state', saved);
end
