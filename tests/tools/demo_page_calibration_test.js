// The demo proof server's page (tools/proof-server/web/spa.html) follows a
// calibration it started until the run has ended, whatever word the run
// ends with, and asks the client to calibrate the viewing booth and shows
// and logs the client's answer, which the demo's tour waits for: its inline
// script runs here over a page of stand-in elements, its timers on a clock
// of this script, the calibrator's bridge calls answered from a table.
"use strict";
const fs = require("fs");
const vm = require("vm");

const html = fs.readFileSync(process.argv[2], "utf8");
const inline = /<script>([\s\S]*?)<\/script>/.exec(html);
if (!inline) {
  console.error("no inline script in " + process.argv[2]);
  process.exit(1);
}

// The page's script over stand-in elements, with these bridge functions.
function makePage(bridge) {
  const elements = new Map();
  const element = () => ({textContent: "", value: "", className: "", onclick: null, appendChild() {}});
  const byId = (id) => {
    if (!elements.has(id)) elements.set(id, element());
    return elements.get(id);
  };
  const made = {byId, timers: [], logged: []};
  const page = {
    document: {getElementById: byId, createElement: element, querySelectorAll: () => [], querySelector: () => null},
    location: {origin: "http://demo.invalid"},
    setTimeout: (fn) => made.timers.push(fn),
    fetch: (url, options) => {
      if (url === "/bridge-log") made.logged.push(JSON.parse(options.body));
      return Promise.resolve({text: () => Promise.resolve("0")});
    },
    JSON, String, Number, Date, Promise, console,
    ...bridge,
  };
  page.window = page;
  vm.runInNewContext(inline[1], page);
  made.page = page;
  return made;
}

// One page with the given answers; returns the calls it logged and how many
// timers are still to come after `rounds` turns of its clock.
function runPage(setupReplies, statuses, rounds) {
  const made = makePage({
    calibrator_setupMeasurementProcessEasy: () => setupReplies.length > 1 ? setupReplies.shift() : setupReplies[0],
    calibrator_getMeasurementStatusText: () => statuses.length > 1 ? statuses.shift() : statuses[0],
  });
  made.byId("calibrate").onclick();
  for (let i = 0; i < rounds && made.timers.length; ++i) {
    const due = made.timers;
    made.timers = [];
    for (const fn of due) fn();
  }
  return {logged: made.logged, pending: made.timers.length, shown: made.byId("calibrationState").textContent};
}

// The page with the booth's selection answering `selected`, its booth
// button pressed; the bridge calls it made.
function pressBooth(selected) {
  const calls = [];
  const made = makePage({
    calibrator_selectViewBoothModel: (...args) => { calls.push(["calibrator_selectViewBoothModel", ...args]); return selected; },
    calibrator_setSensorParameters: (...args) => { calls.push(["calibrator_setSensorParameters", ...args]); return true; },
    calibrator_calibrateViewBooth: (...args) => { calls.push(["calibrator_calibrateViewBooth", ...args]); },
  });
  made.byId("calibrateBooth").onclick();
  return {page: made.page, calls, logged: made.logged, shown: () => made.byId("boothState").textContent};
}

let failures = 0;
function expect(ok, what) {
  if (!ok) {
    console.error("FAILED: " + what);
    ++failures;
  }
}

const setUp = ["message:0", "message:1", "success"];
// The words a run ends with: its two own, a measuring step's error and a
// finisher's message that names no error.
for (const last of ["completed", "cancelled", "Error while measuring. Check sensor connection.",
                    "Unable to write or overwrite the following profile: /home/user/.local/share/icc/Display 1.icc"]) {
  const run = runPage(setUp.slice(), ["", "", "", last], 50);
  const ends = run.logged.filter((call) => call.name === "calibrator_getMeasurementStatusText");
  expect(ends.length === 1 && ends[0].result === last, "the page logs the end of a run that ended with '" + last + "'");
  expect(run.pending === 0, "the page stops following a run that ended with '" + last + "'");
  expect(run.shown === last, "the page shows '" + last + "'");
}

// A run that measures has no word yet: the page goes on following it.
const measuring = runPage(setUp.slice(), [""], 50);
expect(!measuring.logged.some((call) => call.name === "calibrator_getMeasurementStatusText"),
       "no end while the status is empty");
expect(measuring.pending === 1, "the page still follows a run that measures");

// A set-up that fails ends there, without following a run.
const refused = runPage(["message:0", "error:No sensor found"], ["completed"], 50);
expect(!refused.logged.some((call) => call.name === "calibrator_getMeasurementStatusText"),
       "a failed set-up follows no run");

// The viewing booth: selected, the sensor chosen, the calibration asked for;
// the client's answer, as its script calls the page, is shown and logged.
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const booth = pressBooth(true);
expect(same(booth.calls, [["calibrator_selectViewBoothModel", "SmartLightningSystem", true],
                          ["calibrator_setSensorParameters", "i1Display Pro", true],
                          ["calibrator_calibrateViewBooth", 200, 5000]]),
       "the booth's calls: " + JSON.stringify(booth.calls));
expect(booth.shown() === "calibrating...", "the page says it calibrates the booth");
const answer = "The booth is calibrated to 200 cd/m2 at 5000 K and has stored the setting.";
vm.runInNewContext("if (typeof viewBoothCalibrated === 'function') viewBoothCalibrated(0, '" + answer + "');", booth.page);
expect(booth.shown() === answer, "the page shows the booth's answer");
const boothEnds = booth.logged.filter((call) => call.name === "viewBoothCalibrated");
expect(boothEnds.length === 1 && same(boothEnds[0].args, [0, answer]) && boothEnds[0].result === 0,
       "the booth's answer goes to the call log: " + JSON.stringify(boothEnds));

// A booth that cannot be selected is not calibrated.
const unselected = pressBooth(false);
expect(same(unselected.calls.map((call) => call[0]), ["calibrator_selectViewBoothModel"]),
       "nothing after a failed selection: " + JSON.stringify(unselected.calls));
expect(unselected.shown() === "The SmartLightning System booth could not be selected.", "the page says so");

if (failures) process.exit(1);
console.log("ok");
