# The update (ravlin U) in awk, for the benchmark: run in the directory that holds
# GAVO.DAT, with the pause line on standard input, it writes the same new list and shows
# the same lines on standard output, then puts the new list on the disk and in place of
# RAVLIN.BBS.
#
#   printf '\r\n' | awk -f gavo.awk -f u_equivalent.awk
#
# The old list's names go into a hash once. An allfiles entry is new when its name
# without trailing blanks is not among the old list's items, an item being a line of the
# old list without its leading and trailing blanks (the lists hold no commas or quotes).
# The same limits as w_equivalent.awk apply to the files' form.

BEGIN {
  RS = "\r\n"
  loadConfiguration()
  temp = hostPath(config[1], "TEMP.BBS")
  old = hostPath(config[1], "RAVLIN.BBS")
  ARGV[1] = hostPath(config[2], config[3])
  ARGC = 2
  printf "%s", patterns > temp
  while ((getline line < old) > 0) {
    sub(/^ +/, "", line)
    sub(/ +$/, "", line)
    listed[line] = 1
  }
  close(old)
}

NR == 1 {
  if ($0 ~ /^ *"/) {
    print "u_equivalent.awk: a quoted first item is not handled" > "/dev/stderr"
    refused = 1
    exit 2
  }
  if (index($0, ",") == 0) next
  $0 = substr($0, index($0, ",") + 1)
}

/^[A-Za-z]/ {
  name = substr($0, 1, 12)
  key = name
  sub(/ +$/, "", key)
  if (!(key in listed)) {
    printf "%s\r\n", name > temp
    printf "Adding the file %s To the RAVLIN.BBS file!\r\n", name
  }
}

END {
  if (refused) exit 2
  # The pause: one line from standard input, shown again.
  pause = ""
  getline pause < "/dev/stdin"
  sub(/[\r\n]+$/, "", pause)
  printf "%s\r\n", pause
  while ((getline line < old) > 0) {
    if (line ~ /^[A-Za-z]/) printf "%s\r\n", substr(line, 1, 12) > temp
  }
  close(old)
  close(temp)
  if (system("sync '" temp "' && mv -f '" temp "' '" old "'") != 0) exit 1
}
