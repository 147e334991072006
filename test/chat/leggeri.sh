#!/bin/sh
# The programs that start once per chat turn or per tool call load no library of the window: the
# headless runner and the hook. A library of GTK, WebKit or GLib among what either needs costs
# every start tens of milliseconds and megabytes.
#   leggeri.sh PROGRAM...
stato=0
for programma in "$@"; do
  pesanti=$(readelf -d "$programma" | grep NEEDED | grep -E 'gtk|gdk|webkit|javascriptcore|soup|gio-2|glib-2|gobject-2|brotli' || true)
  if [ -n "$pesanti" ]; then
    echo "$programma needs libraries of the window:" >&2
    echo "$pesanti" >&2
    stato=1
  fi
done
exit $stato
