' Creates the control and prints the error, if any, as the script host reports it.
On Error Resume Next
Dim o : Set o = CreateObject("ORVEX.OrvexCtrl.1")
WScript.Echo "error " & Err.Number & ": " & Err.Description
WScript.Quit 0
