#!/usr/bin/env bash
# arithmetic.sh GAU...: the modules compute in SSE2 and with their own elementary functions. No
# code of theirs does x87 arithmetic (loading and storing doubles, which the 32-bit calling
# convention returns in st(0), and exact conversions and sign changes are all x87 may do), and
# none imports a maths function from the C runtime. The one exception is the statically linked C
# runtime's decimal formatting (__gdtoa, behind its printf), there for the runtime's own error
# messages: the gauges write their numbers with frame/fixed_text.h, in integers.
set -euo pipefail
objdump=i686-w64-mingw32-objdump
arithmetic='^f(i?(add|sub|subr|mul|div|divr)p?|sin|cos|sincos|ptan|patan|sqrt|prem1?|rndint|scale|2xm1|yl2x|yl2xp1|xtract)[lsqt]?$'
maths_imports='^_?(sin|cos|tan|asin|acos|atan|atan2|hypot|sqrt|exp|log|log10|pow|fmod|floor|ceil|round|trunc|lround|frexp|ldexp|modf|_hypot|_CIpow|_CIsin|_CIcos|_CItan|_CIasin|_CIacos|_CIatan|_CIatan2|_CIsqrt|_CIfmod|_CIexp|_CIlog)$'
status=0
for gau in "$@"; do
  clean=1
  found="$($objdump -d --no-show-raw-insn -C "$gau" | awk -v pattern="$arithmetic" '
    /^[0-9a-f]+ <.*>:$/ { name = $0; sub(/^[0-9a-f]+ /, "", name) }
    /^ *[0-9a-f]+:\t/ { split($0, part, "\t"); split(part[2], word, " ")
                        if (word[1] ~ pattern) used[name] = used[name] " " word[1] }
    END { for (n in used) print n ":" used[n] }' |
    grep -vE '^<(__gdtoa|\.gcc_except_table)>:' || true)"
  if [ -n "$found" ]; then
    echo "$gau: x87 arithmetic in"; echo "$found" | cut -c1-200; status=1; clean=0
  fi
  imports="$($objdump -p "$gau" | awk '/DLL Name:/ {dll = $3} /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print dll, $NF}' |
    awk -v pattern="$maths_imports" 'tolower($1) == "msvcrt.dll" && $2 ~ pattern {print $2}' | tr '\n' ' ')"
  if [ -n "$imports" ]; then
    echo "$gau imports maths from msvcrt.dll: $imports"; status=1; clean=0
  fi
  if [ $clean = 1 ]; then
    echo "$gau: no x87 arithmetic outside the C runtime's own formatting, no maths imports"
  fi
done
exit $status
