# The full build (ravlin W) in awk, for the benchmark: run in the directory that holds
# GAVO.DAT, it writes the same RAVLIN.BBS and shows the same lines on standard output.
# As ravlin does, it writes the new list into TEMP.BBS, puts it on the disk and renames it
# over the list.
#
#   awk -f gavo.awk -f w_equivalent.awk
#
# It covers what a board's files hold in practice, not every corner ravlin takes care of:
# the directories are taken as written (no case-insensitive lookup, no drive letters),
# the lines end with CR LF and hold no NUL, lone CR or 1Ah byte, and the allfiles list's
# first item is its whole first line or the part before a comma (a first item in quotes
# is refused).

BEGIN {
  RS = "\r\n"
  loadConfiguration()
  list = hostPath(config[1], "RAVLIN.BBS")
  temp = hostPath(config[1], "TEMP.BBS")
  ARGV[1] = hostPath(config[2], config[3])
  ARGC = 2
  printf "%s", patterns > temp
}

# The first item: the line up to a comma; what follows the comma is read as a line.
NR == 1 {
  if ($0 ~ /^ *"/) {
    print "w_equivalent.awk: a quoted first item is not handled" > "/dev/stderr"
    exit 2
  }
  if (index($0, ",") == 0) next
  $0 = substr($0, index($0, ",") + 1)
}

/^[A-Za-z]/ {
  name = substr($0, 1, 12)
  printf "Adding %s\r\n", name
  printf "%s\r\n", name > temp
}

END {
  close(temp)
  if (system("sync '" temp "' && mv -f '" temp "' '" list "'") != 0) exit 1
}
