function assert_png (file)
  % ASSERT_PNG  The figure FILE exists and begins with the PNG signature.
  fid = fopen (file, 'r');
  assert (fid >= 0, 'no figure written to %s', file);
  magic = fread (fid, 8, 'uint8')';
  fclose (fid);
  assert (magic, [137 80 78 71 13 10 26 10]);
end
