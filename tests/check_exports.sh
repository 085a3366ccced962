#!/bin/sh
# Each deliverable given must export exactly one dynamic symbol: mexFunction.
status=0
for lib in "$@"; do
  symbols=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
  if [ "$symbols" != "mexFunction" ]; then
    echo "$lib exports: $symbols"
    status=1
  fi
done
exit $status
