# Sourced by the scripts that read cases.txt: decode TEXT writes TEXT with its
# <TAB> and <xHH> notations turned into bytes.
decode() {
  local s=$1
  s=${s//\\/\\\\}
  s=${s//%/%%}
  s=${s//<TAB>/\\t}
  while [[ $s =~ ^(.*)\<x([0-9a-fA-F]{2})\>(.*)$ ]]; do
    s="${BASH_REMATCH[1]}\\x${BASH_REMATCH[2]}${BASH_REMATCH[3]}"
  done
  printf -- "$s"
}
