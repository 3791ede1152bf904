# The configuration of a board for the benchmark's awk scripts: GAVO.DAT in the current
# directory, read as ravlin reads it for the boards the benchmark makes (one value a line,
# leading and trailing blanks dropped, one trailing backslash off each directory), and the
# host paths of the lists. Loaded before the script that uses it:
#
#   awk -f gavo.awk -f w_equivalent.awk

function hostPath(directory, name) {
  gsub(/\\/, "/", directory)
  return directory "/" name
}

# The configuration: work directory, allfiles directory and name, the count, extensions.
function loadConfiguration(    line, n, i, count) {
  n = 0
  while ((getline line < "GAVO.DAT") > 0) config[++n] = line
  close("GAVO.DAT")
  for (i = 1; i <= 3; ++i) {
    sub(/^[ \t]+/, "", config[i])
    sub(/ +$/, "", config[i])
  }
  sub(/\\$/, "", config[1])
  sub(/\\$/, "", config[2])
  count = int(config[4] + 0.5)
  patterns = ""
  for (i = 1; i <= count; ++i) {
    sub(/^[ \t]+/, "", config[4 + i])
    sub(/ +$/, "", config[4 + i])
    patterns = patterns "*." config[4 + i] "\r\n"
  }
}
