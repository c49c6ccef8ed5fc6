# Where an installed Lorvane lives under its prefix. The program finds its helpers beside itself
# (/proc/self/exe), so they share one folder of their own; PREFIX/bin/lorvane only links to it. The
# front end is built into the program and needs no place of its own.
set(LV_PROGRAM_DIR lib/lorvane)

# Every helper program that the program starts from its own folder. A new helper is built into
# ${CMAKE_BINARY_DIR}/app, beside the program as the build tree's program looks for it, and named here;
# the configure step stops on a helper built there but missing from this list.
set(LV_HELPER_PROGRAMS lv-svg-render lv-screencapture)

# The desktop knows Lorvane by this name: desktop entry, icon, MIME package and metainfo.
set(LV_APP_ID app.lorvane.Lorvane)
