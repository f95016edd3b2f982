// The same control from JScript through Wine's script host: names, numbers and text cross as
// JScript's own types. The exit code is the number of failures; the last line counts the checks.
//   cscript control.js SOUND
var failures = 0, checks = 0;
// Wine's WScript.Sleep does nothing: time passes by the clock.
function wait(ms) {
    for (var until = new Date().getTime() + ms; new Date().getTime() < until;) {}
}
function check(name, ok, detail) {
    checks++;
    WScript.Echo((ok ? "ok   " : "FAIL ") + name + (ok ? "" : ": " + detail));
    if (!ok) failures++;
}
try {
    var o = new ActiveXObject("ORVEX.OrvexCtrl.1");
    o.volume = 200;
    check("volume from JScript", o.volume === 200, o.volume);
    o.propSpeed = 0.5;
    check("propSpeed from JScript", o.propSpeed === 0.5, o.propSpeed);
    o.TaalType = "Rupak";
    check("TaalType from JScript", o.TaalType === "Rupak", o.TaalType);
    check("initBass from JScript", o.initBass() === true, "false");
    o.propSpeed = 1;
    check("SetURL from JScript", o.SetURL(WScript.Arguments(0), true, false) === 0, "failed");
    o.setBeats(2, 8);
    o.Play();
    wait(400);
    check("playing from JScript", o.GetTime() > 0, o.GetTime());
    o.Stop();
    o.freeBass();
} catch (e) {
    check("no script error", false, e.message);
}
WScript.Echo("checks " + checks + ", failures " + failures);
WScript.Quit(failures);
