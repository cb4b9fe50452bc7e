# The merge in gawk, as a user would write it instead of wcmerge.
#   gawk -f peer_merge.awk -v list=LIST.CSV -v out=OUTPUT_FOLDER
# Same rules as wcmerge (see peer_merge.py).
BEGIN {
  rows = 1801
  folder = list; sub(/\/[^\/]*$/, "", folder)
  if (folder == list) folder = "."
  n = 0
  while ((getline line < list) > 0) {
    gsub(/\r/, "", line)
    k = split(line, items, ",")
    for (i = 1; i <= k; i++) {
      name = items[i]; gsub(/^[ \t]+|[ \t]+$/, "", name)
      if (name != "") names[++n] = name
    }
  }
  close(list)
  for (g = 1; g + 3 <= n; g += 4) {
    for (k = 0; k < 4; k++) {
      e = names[g + k]
      file[k] = folder "/" substr(e, 1, length(e) - 5) "B.CSV"
    }
    e = names[g]
    result = substr(e, 1, length(e) - 11) "-WC.CSV"
    path = out "/" result
    printf "" > path
    for (r = 1; r <= rows; r++) {
      for (k = 0; k < 4; k++) {
        if ((getline line < file[k]) <= 0) { print file[k] ": input past end of file" > "/dev/stderr"; exit 1 }
        sub(/\r$/, "", line)
        c = index(line, ",")
        x[k] = substr(line, 1, c - 1)
        y[k] = substr(line, c + 1)
      }
      if (x[1] != x[0] || x[2] != x[0] || x[3] != x[0]) { print "X values are not the same."; exit 1 }
      best = 0
      for (k = 1; k < 4; k++) if (y[k] + 0 > y[best] + 0) best = k
      printf "%s,%s\r\n", x[0], y[best] > path
    }
    for (k = 0; k < 4; k++) close(file[k])
    close(path)
    print result
  }
}
