function text = photon_hdf5_title (path)
  % The format's description of the node at PATH (e.g.
  % '/photon_data/measurement_specs/detectors_specs/spectral_ch2'), with
  % the channel's number put in; '' for a node the format does not define.
  persistent patterns texts
  if (isempty (patterns))
    table = photon_hdf5_fields ();
    texts = table(:, 2);
    % ?N: an optional spot number; !M: a channel's number, captured.
    patterns = regexprep (regexptranslate ('escape', table(:, 1)), {'\\\?N', '!M'}, {'\\d*', '(\\d+)'});
    patterns = strcat ('^', patterns, '$');
  end
  text = '';
  for i = 1:numel (patterns)
    [hit, m] = regexp (path, patterns{i}, 'once', 'match', 'tokens');
    if (isempty (hit))
      continue;
    end
    text = texts{i};
    if (~ isempty (m))
      text = with_channel (text, str2double (m{1}));
    end
    return;
  end
end

function text = with_channel (text, M)
  ordinals = {'first', 'second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth', 'ninth', 'tenth'};
  if (M >= 1 && M <= numel (ordinals))
    nth = ordinals{M};
  else
    nth = sprintf ('%dth', M);
  end
  if (M == 1 || M == 2)
    text = regexprep (text, '!!(.*?)!!', '$1');
  else
    text = regexprep (text, '!!(.*?)!!', '');
  end
  roles = {'donor', 'acceptor'};
  if (M == 1 || M == 2)
    text = strrep (text, '{DA}', roles{M});
  end
  text = strrep (strrep (text, '{NTH}', nth), '{NW}', sprintf ('%d', M));
end
