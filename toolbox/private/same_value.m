function same = same_value (a, b)
  % True when A and B are the same value: the same class, size, realness
  % and contents (NaN equal to NaN), structs with the same fields in the
  % same order.  Never true for a function handle or an object, whose
  % captured or hidden state is not compared.  A loop over a list of the
  % pairs still to compare, with builtins only: an experiment is compared
  % in a fraction of what isequal or a recursion costs.
  todo = {a, b};
  same = true;
  while (same && ~ isempty (todo))
    [x, y] = todo{end, :};
    todo(end, :) = [];
    same = strcmp (class (x), class (y)) && ndims (x) == ndims (y) && all (size (x) == size (y)) ...
           && ~ isa (x, 'function_handle') && ~ isobject (x);
    if (~ same)
      break;
    elseif (isstruct (x))
      names = fieldnames (x);
      same = numel (names) == numel (fieldnames (y)) && all (strcmp (names, fieldnames (y)));
      if (same && ~ isempty (x))
        % The fields that are real double scalars in both, the most of an
        % experiment's, compared at once; the others go on the list.
        cx = struct2cell (x(:));
        cy = struct2cell (y(:));
        cx = cx(:);
        cy = cy(:);
        plain = scalar_doubles (cx) & scalar_doubles (cy);
        u = [cx{plain}];
        v = [cy{plain}];
        if (issparse (u) || issparse (v))
          plain(:) = false;         % one is sparse: each judged below
        else
          same = all (u == v | (u ~= u & v ~= v));
        end
        todo = [todo; cx(~ plain), cy(~ plain)];
      end
    elseif (iscell (x))
      todo = [todo; x(:), y(:)];
    else
      same = isreal (x) == isreal (y) && issparse (x) == issparse (y) ...
             && all (x(:) == y(:) | (x(:) ~= x(:) & y(:) ~= y(:)));
    end
  end
end


function yes = scalar_doubles (c)
  % Which cells of C hold a real double scalar (the builtins by name).
  yes = cellfun ('isclass', c, 'double') & cellfun ('prodofsize', c) == 1 & cellfun ('isreal', c);
end

%!test
%! % (In the toolbox's private folder, whose functions this calls.)
%! old = cd (fullfile (fileparts (which ('velquor_simulate')), 'private'));
%! back = onCleanup (@() cd (old));
%! s = struct ('a', {1, NaN}, 'b', {'x', {2, [3 4]}});
%! assert (same_value (s, s));
%! t = s;
%! t(2).b{2} = [3 5];
%! pairs = {1, single(1); 1, true; [1 2], [1; 2]; 1, complex(1, 0); 1, sparse(1);
%!          NaN, 1; 'ab', 'ba'; {1}, {2}; struct('a', 1, 'b', 2), struct('b', 2, 'a', 1);
%!          s, t; @sin, @sin; struct('a', 1), struct('a', sparse(1));
%!          struct('a', {1, 2}), struct('a', {1, single(2)}); struct('a', NaN), struct('a', 0)};
%! for i = 1:rows (pairs)
%!   assert (~ same_value (pairs{i, :}), 'pair %d', i);
%! end
