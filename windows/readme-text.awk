# The README's section "Using kavrel in the IDE" as plain text for Notepad: no Markdown syntax
# (headings underlined, tables as aligned fields, code indented), lines wrapped at 78 columns,
# CR LF line ends, VERSION replaced by the version. The README is the one source of both.
# Usage: awk -v version=X.Y.Z -f windows/readme-text.awk README.md > README-windows.txt
function inline(text) {
  gsub(/`/, "", text)
  gsub(/\*\*/, "", text)
  while (match(text, /\[[^]]*\]\([^)]*\)/)) {
    link = substr(text, RSTART, RLENGTH)
    sub(/\]\(.*/, "", link)
    text = substr(text, 1, RSTART - 1) substr(link, 2) substr(text, RSTART + RLENGTH)
  }
  gsub(/VERSION/, version, text)
  return text
}
function out(line) { printf "%s\r\n", line; blank = (line == "") }
# Prints text wrapped at 78 columns: the first line after lead, the others after as many spaces.
function wrapped(text, lead,    n, words, i, line, pad) {
  n = split(text, words, / +/)
  line = lead
  pad = sprintf("%" length(lead) "s", "")
  for (i = 1; i <= n; i++) {
    if (words[i] == "") continue
    if (line != lead && line != pad && length(line) + 1 + length(words[i]) > 78) {
      out(line)
      line = pad
    }
    line = (line == lead || line == pad) ? line words[i] : line " " words[i]
  }
  if (line != pad) out(line)
}
function flush() {
  if (paragraph != "") wrapped(paragraph, lead)
  paragraph = ""
  lead = ""
}
function flush_table(    i, width, name) {
  width = 0
  for (i = 2; i <= rows; i++) if (length(names[i]) > width) width = length(names[i])
  for (i = 2; i <= rows; i++) {
    name = names[i] sprintf("%" (width - length(names[i]) + 2) "s", "")
    wrapped(values[i], "  " name)
  }
  rows = 0
}
# The section: from its heading to the next heading of the same level.
/^## / { inside = ($0 == "## Using kavrel in the IDE"); if (inside) { title = 1 }; next }
!inside { next }
title {
  heading = "kavrel " version " for the PureBasic IDE"
  printf "\xEF\xBB\xBF"
  out(heading)
  gsub(/./, "=", heading)
  out(heading)
  out("")
  title = 0
  next
}
/^```/ { flush(); code = !code; next }
code { out("    " $0); next }
/^\|/ {
  flush()
  if ($0 ~ /^\| *---/) next
  row = $0
  sub(/^\| */, "", row); sub(/ *\|$/, "", row)
  split(row, cells, / *\| */)
  rows++
  names[rows] = inline(cells[1]); values[rows] = inline(cells[2])
  next
}
rows > 0 { flush_table() }
/^### / {
  flush()
  text = inline(substr($0, 5))
  if (!blank) out("")
  out(text)
  gsub(/./, "-", text)
  out(text)
  out("")
  next
}
/^$/ { flush(); if (!blank) out(""); next }
/^- / || /^[0-9]+\. / {
  flush()
  lead = $0 ~ /^- / ? "  - " : "  " substr($0, 1, index($0, " "))
  paragraph = inline(substr($0, index($0, " ") + 1))
  next
}
{ paragraph = paragraph (paragraph == "" ? "" : " ") inline($0); sub(/^ +/, "", paragraph) }
END { flush(); if (rows > 0) flush_table() }
