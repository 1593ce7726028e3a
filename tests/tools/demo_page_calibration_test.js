// The demo proof server's page (tools/proof-server/web/spa.html) follows a
// calibration it started until the run has ended, whatever word the run
// ends with: its inline script runs here over a page of stand-in elements,
// its timers on a clock of this script, the calibrator's bridge calls
// answered from a table.
"use strict";
const fs = require("fs");
const vm = require("vm");

const html = fs.readFileSync(process.argv[2], "utf8");
const inline = /<script>([\s\S]*?)<\/script>/.exec(html);
if (!inline) {
  console.error("no inline script in " + process.argv[2]);
  process.exit(1);
}

// One page with the given answers; returns the calls it logged and how many
// timers are still to come after `rounds` turns of its clock.
function runPage(setupReplies, statuses, rounds) {
  const elements = new Map();
  const element = () => ({textContent: "", value: "", className: "", onclick: null, appendChild() {}});
  const byId = (id) => {
    if (!elements.has(id)) elements.set(id, element());
    return elements.get(id);
  };
  let timers = [];
  const logged = [];
  const page = {
    document: {getElementById: byId, createElement: element, querySelectorAll: () => [], querySelector: () => null},
    location: {origin: "http://demo.invalid"},
    setTimeout: (fn) => timers.push(fn),
    fetch: (url, options) => {
      if (url === "/bridge-log") logged.push(JSON.parse(options.body));
      return Promise.resolve({text: () => Promise.resolve("0")});
    },
    JSON, String, Number, Date, Promise, console,
    calibrator_setupMeasurementProcessEasy: () => setupReplies.length > 1 ? setupReplies.shift() : setupReplies[0],
    calibrator_getMeasurementStatusText: () => statuses.length > 1 ? statuses.shift() : statuses[0],
  };
  page.window = page;
  vm.runInNewContext(inline[1], page);
  byId("calibrate").onclick();
  for (let i = 0; i < rounds && timers.length; ++i) {
    const due = timers;
    timers = [];
    for (const fn of due) fn();
  }
  return {logged, pending: timers.length, shown: byId("calibrationState").textContent};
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

if (failures) process.exit(1);
console.log("ok");
