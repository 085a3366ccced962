function prof = check_profile (prof, caller, text)
  % A profile as velquor_profile makes it, rebuilt by velquor_profile from
  % its fields, so that a struct edited by hand meets the constructor's own
  % checks and errors.  With TEXT true (a profile read from a file) a
  % custom profile's evaluator must be the text velquor_save keeps of it,
  % and stays text: nothing read is made callable.
  if (nargin < 3)
    text = false;
  end
  id = sprintf ('velquor:%s:Profile', caller);
  if (text)
    id = sprintf ('velquor:%s:file', caller);        % the file is at fault
  end
  if (~ (isstruct (prof) && isscalar (prof) && all (isfield (prof, {'Kind', 'W0', 'Z0', 'Eval'})) ...
         && ischar (prof.Kind)))
    error (id, ...
           '%s: the profile must be a struct from velquor_profile', caller);
  end
  switch (prof.Kind)
    case 'gaussian3d'
      prof = velquor_profile ('Kind', 'gaussian3d', 'W0', prof.W0, 'Z0', prof.Z0);
    case 'gaussian2d'
      prof = velquor_profile ('Kind', 'gaussian2d', 'W0', prof.W0);
    case 'uniform'
      prof = velquor_profile ('Kind', 'uniform');
    case 'custom'
      if (text)
        if (~ (ischar (prof.Eval) && (isrow (prof.Eval) || isempty (prof.Eval))))
          error (id, ...
                 '%s: a custom profile read from a file must hold its evaluator as text', caller);
        end
        prof = struct ('Kind', 'custom', 'W0', NaN, 'Z0', NaN, 'Eval', prof.Eval);
      else
        prof = velquor_profile ('Kind', 'custom', 'Function', prof.Eval);
      end
    otherwise
      error (id, ...
             '%s: unknown profile kind ''%s''', caller, prof.Kind);
  end
end
