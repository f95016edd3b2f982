' The control through Wine's own script host, by name only: every property written and read
' back, then a sound with its beat map loaded, played and stopped. One line a check; the exit
' code is the number of failures, and the last line counts the checks: cscript itself exits 0
' even on a script error, so a run without that line has failed.
'   cscript control.vbs SOUND
Option Explicit
Dim failures : failures = 0
Dim checks : checks = 0
Dim got
' Wine's WScript.Sleep does nothing: time passes by the clock.
Sub Wait(seconds)
    Dim deadline : deadline = Timer + seconds
    Do While Timer < deadline
    Loop
End Sub
Sub Check(name, ok, detail)
    checks = checks + 1
    If ok Then
        WScript.Echo "ok   " & name
    Else
        WScript.Echo "FAIL " & name & ": " & detail
        failures = failures + 1
    End If
End Sub

On Error Resume Next
Dim o : Set o = CreateObject("ORVEX.OrvexCtrl.1")
If Err.Number <> 0 Then
    WScript.Echo "FAIL CreateObject: " & Err.Description
    WScript.Quit 100
End If

' Every property written and read back: one line each, made from the table of
' steps/30-scripts.sh (Wine's VBScript has no Execute or Eval to run a table here).
' @PROPERTIES@

' A name the control does not have is the script's error, not a crash.
Err.Clear
got = o.noSuchProperty
Check "an unknown name is an error", Err.Number <> 0, "no error"
Err.Clear

' What the table left set would change what follows: no fade at Stop, the sound's own length.
o.nSamples = 0
o.SampleLength = 0
o.propSpeed = 1
o.bSlide = False
Check "initBass opens the device", o.initBass = True, "False"
Dim status : status = o.SetURL(WScript.Arguments(0), True, False)
Check "SetURL loads the sound", Err.Number = 0 And status = 0, "status " & status & " " & Err.Description
Check "GetURL gives it back", o.GetURL() = WScript.Arguments(0), o.GetURL()
Check "the beat map makes it variable", o.IsVariable() = True, "not variable"
o.setBeats 4, 4
Check "setBeats", Err.Number = 0, Err.Description
o.Play
Check "Play", Err.Number = 0, Err.Description
Wait 0.6
Dim t : t = o.GetTime()
Check "the time runs while playing", t > 0, "GetTime " & t
o.Stop
Check "Stop", Err.Number = 0, Err.Description
Dim t1 : t1 = o.GetTime()
Wait 0.3
Check "the time stands after Stop", o.GetTime() = t1, t1 & " then " & o.GetTime()
o.freeBass
Set o = Nothing
WScript.Echo "checks " & checks & ", failures " & failures
WScript.Quit failures
