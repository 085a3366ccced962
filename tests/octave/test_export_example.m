% The export example: the MAT file reads back identical, and Debian's h5py
% finds in the Photon-HDF5 file the photons of each channel.
folder = tempname ();
mkdir (folder);
unwind_protect
  r = export_example (folder);
  assert (r.identical, 'velquor_load gave back another result');
  script = ['import h5py, numpy; f = h5py.File("' r.hdf5 '", "r"); ' ...
            'd = f["photon_data/detectors"][:]; print(numpy.sum(d == 0), numpy.sum(d == 1))'];
  [status, out] = system (sprintf ('/usr/bin/python3 -c ''%s''', script));
  assert (status, 0, out);
  assert (str2num (out), r.photons);
unwind_protect_cleanup
  confirm_recursive_rmdir (false, 'local');
  rmdir (folder, 's');
end_unwind_protect
disp ('test_export_example: all passed');
