# The module's resources as the system reads them: the 16 x 15 toolbox bitmap of 4 bits a pixel,
# the string table, dialog 200 (a child dialog of 250 x 62 dialog units) and the version block
# in US English, Unicode.
expected='bitmap 1 16x15 4 bits
string 1 "Orvex Control"
string 2 "Orvex Property Page"
string 200 "General"
dialog 200 250x62, 1 controls, child
version 1.2.0.0
translation 0409 04B0
FileVersion "1.2.0.0"
ProductVersion "1.2.0.0"
FileDescription "Orvex ActiveX Control Module"
ProductName "Orvex ActiveX Control Module"
InternalName "ORVEX"
OriginalFilename "ORVEX.OCX"
CompanyName "Tavrio"'
expect "the module's Windows resources" "$expected" \
  "$(wine "$windows_out/tests/orvex-resource-dump.exe" "$(winpath "$ocx")" 2>/dev/null | tr -d '\r')"
