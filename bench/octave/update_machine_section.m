function update_machine_section(docfile, machine, tablefile)
% update_machine_section(docfile, machine, tablefile)
% Puts the measured section in tablefile into docfile under the heading of
% the machine: it replaces that machine's earlier section, and the other
% machines' sections stay as they are. Sections lie between the markers
% "<!-- machine: NAME -->" and "<!-- end machine -->", all of them before
% "<!-- machines end -->".
  doc = fileread(docfile);
  body = fileread(tablefile);
  open_marker = sprintf('<!-- machine: %s -->', machine);
  close_marker = '<!-- end machine -->';
  section = sprintf('%s\n### %s, %s\n\n%s\n%s', open_marker, machine, datestr(now, 'yyyy-mm-dd'), body, close_marker);
  at = strfind(doc, open_marker);
  if isempty(at)
    at = strfind(doc, '<!-- machines end -->');
    if isempty(at)
      error('update_machine_section: no "<!-- machines end -->" in %s', docfile);
    end
    doc = [doc(1:at(1) - 1), section, sprintf('\n\n'), doc(at(1):end)];
  else
    stop = strfind(doc(at(1):end), close_marker);
    doc = [doc(1:at(1) - 1), section, doc(at(1) + stop(1) + numel(close_marker) - 1:end)];
  end
  fid = fopen(docfile, 'w');
  fputs(fid, doc);
  fclose(fid);
end
