# The type library the module carries, read back through oleaut32, is ORVEXLib.typelib line
# for line (comments and blank lines aside): the same GUIDs (the library id too, which widl
# writes itself), DISPIDs, names, types and help strings as the Linux module's.
described="$(grep -v '^#' "$here/../../resources/ORVEXLib.typelib" | grep -v '^$')"
compiled="$(wine "$windows_out/tests/orvex-typelib-dump.exe" "$(winpath "$ocx")" 2>/dev/null | tr -d '\r')"
expect "the module's type library is ORVEXLib.typelib" "$described" "$compiled"
