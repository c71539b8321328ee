// The browser's road of a trace through the web trace service, a request at
// a time: the commands, a live trace of vell2/Armv8a_0 captured into the ETB
// and read, its first page, graph and gaps, saved as a trace data file and as
// comma-separated text, the file reopened as a "TDF" operation and once more
// with a trace database, filtered, searched and saved as a copy. Each page is
// shown in a table.
// Every message sent and received is recorded; when the road ends, #record
// holds the record as JSON and #status "done" (or "failed: <reason>").
//
// Query: ws=<port of the service>, folder=<folder for the saved files>;
// mode=probe only opens the socket and tells whether it opened.
"use strict";

const params = new URLSearchParams(location.search);
const core = "vell2/Armv8a_0";
const replyWait = 30000;
const eventWait = 30000;

const record = {
  // Every message in order: {dir: "out"|"in", text}.
  messages: [],
  // Each step's reply, parsed, by the step's name.
  replies: {},
  // The events in order, parsed.
  events: [],
  // The step names in the order they ran.
  steps: [],
};

let socket = null;
let nextId = 0;
let waiting = null;

function setStatus(text) {
  document.getElementById("status").textContent = text;
}

function finish(status) {
  document.getElementById("record").textContent = JSON.stringify(record);
  setStatus(status);
}

// Resolves when the socket opens; rejects when it closes before.
function connect(port) {
  return new Promise((resolve, reject) => {
    let opened = false;
    socket = new WebSocket("ws://127.0.0.1:" + port + "/");
    socket.onopen = () => {
      opened = true;
      resolve();
    };
    socket.onclose = () => {
      if (!opened) {
        reject(new Error("closed without opening"));
      } else if (waiting) {
        waiting.reject(new Error("the connection closed"));
        waiting = null;
      }
    };
    socket.onmessage = (message) => {
      record.messages.push({dir: "in", text: message.data});
      const parsed = JSON.parse(message.data);
      if ("event" in parsed) {
        record.events.push(parsed);
      } else if (waiting) {
        const resolve = waiting.resolve;
        waiting = null;
        resolve(parsed);
      }
    };
  });
}

// One request, its reply awaited (bounded) and kept under the step's name.
function call(step, command, data) {
  const request = {command: command, id: ++nextId};
  if (data !== undefined) {
    request.data = data;
  }
  const text = JSON.stringify(request);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      waiting = null;
      reject(new Error("no reply to " + step));
    }, replyWait);
    waiting = {
      resolve: (reply) => {
        clearTimeout(timer);
        record.replies[step] = reply;
        record.steps.push(step);
        resolve(reply);
      },
      reject: (error) => {
        clearTimeout(timer);
        reject(error);
      },
    };
    record.messages.push({dir: "out", text: text});
    socket.send(text);
  });
}

// The reply's data of a step that must succeed.
async function must(step, command, data) {
  const reply = await call(step, command, data);
  if (!("response" in reply)) {
    throw new Error(step + ": " + JSON.stringify(reply.data));
  }
  return reply.data;
}

// Waits (bounded) for an event the predicate takes.
function eventSeen(what, predicate) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const look = () => {
      const found = record.events.find(predicate);
      if (found) {
        resolve(found);
      } else if (Date.now() - started > eventWait) {
        reject(new Error("no event: " + what));
      } else {
        setTimeout(look, 20);
      }
    };
    look();
  });
}

function finalSizeOf(handle) {
  return (event) => event.event === "webScope.traceTableSizeEvent" && event.data.handle === handle &&
    event.data.isFinal;
}

// The property of that name in the tree, depth first.
function property(tree, name) {
  for (const entry of tree) {
    if (entry.name === name) {
      return entry;
    }
    const found = property(entry.sub_properties || [], name);
    if (found) {
      return found;
    }
  }
  return null;
}

async function setProperty(handle, name, value) {
  const tree = (await must("getProperties " + name, "webScope.getProperties", [handle])).cfg;
  const entry = property(tree, name);
  if (!entry) {
    throw new Error("no property " + name);
  }
  entry.value = value;
  await must("setProperties " + name, "webScope.setProperties", [handle, tree]);
}

// A live trace of the core: created, captured, read to its end.
async function liveTrace() {
  const handle = (await must("live.createOperation", "webScope.createOperation", [core, "Trace"])).handle;
  await setProperty(handle, "Receiver", "ETB");
  await setProperty(handle, "Synchronize with target", false);
  await must("live.setOperationOptions", "webScope.setOperationOptions",
             [handle, {linesperpage: 8, tableeventperiod: 1}]);
  await must("live.enableTargetEvents", "webScope.enableTargetEvents", [core]);
  await must("live.enableTraceTableSizeEvent", "webScope.enableTraceTableSizeEvent", [handle]);
  await must("live.setEnableOperation", "webScope.setEnableOperation", [handle, true]);
  await must("live.createTrace", "webScope.createTrace", [handle]);
  await must("live.readObjectFile", "webScope.readObjectFile", [handle]);
  await must("live.startTraceCapture", "webScope.startTraceCapture", [handle]);
  await must("live.stopTraceCapture", "webScope.stopTraceCapture", [handle]);
  await must("live.readTraceColumnNames", "webScope.readTraceColumnNames", [handle]);
  await must("live.fetchTraceData", "webScope.fetchTraceData", [handle]);
  await eventSeen("TraceDataRead", (event) => event.event === "webScope.targetEvent" &&
    event.data.eventName === "TraceDataRead");
  return handle;
}

// Shows a page's rows in a table under the columns' names.
function showPage(step, columns, rows) {
  const table = document.createElement("table");
  table.id = step;
  const head = table.insertRow();
  for (const name of columns) {
    const cell = document.createElement("th");
    cell.textContent = name;
    head.appendChild(cell);
  }
  for (const row of rows) {
    const line = table.insertRow();
    for (const value of row) {
      line.insertCell().textContent = value === null ? "" : String(value);
    }
  }
  const caption = table.createCaption();
  caption.textContent = step;
  document.getElementById("pages").appendChild(table);
}

// The first page of a trace, shown.
async function page(step, handle) {
  const columns = record.replies[step.split(".")[0] + ".readTraceColumnNames"].data.columns;
  const data = await must(step, "webScope.readTraceDataPage", [handle, 0, 100]);
  showPage(step, columns, data.traceData);
  return data;
}

// A saved trace data file's trace, with a database when asked: created and
// read to its end.
async function fileTrace(step, file, database) {
  const handle = (await must(step + ".createOperation", "webScope.createOperation", [file, "TDF"])).handle;
  if (database) {
    await must(step + ".createTraceDb", "webScope.createTraceDb", [handle, {}]);
  } else {
    await must(step + ".createTrace", "webScope.createTrace", [handle]);
  }
  await must(step + ".enableTraceTableSizeEvent", "webScope.enableTraceTableSizeEvent", [handle]);
  const columns = (await must(step + ".readTraceColumnNames", "webScope.readTraceColumnNames", [handle])).columns;
  if (database) {
    await must(step + ".setupColumnProcessing", "webScope.setupColumnProcessing",
               [handle, columns.map((name, index) => ({name: name, index: index, format: "hex"}))]);
  }
  await must(step + ".fetchTraceData", "webScope.fetchTraceData", [handle]);
  await eventSeen(step + " final size", finalSizeOf(handle));
  await page(step + ".page", handle);
  return handle;
}

async function road() {
  const folder = params.get("folder");
  await connect(params.get("ws"));
  await must("listCommands", "listCommands");
  const devices = (await must("getDevices", "webScope.getDevices", [{live: true}])).devices;
  const live = await liveTrace();
  await page("live.page", live);
  await must("live.getReducedGraphData", "webScope.getReducedGraphData", [live, 3]);
  await must("live.getNumberOfGaps", "webScope.getNumberOfGaps", [live]);

  const tdf = folder + "/road.tdf";
  const saveInfo = {deviceId: devices[0].id, coreType: "Armv8a", coreName: core,
                    useCases: ["Program Flow", "Code Coverage"]};
  record.saveInfo = saveInfo;
  record.files = {tdf: tdf, csv: folder + "/road.csv", sqlite: folder + "/road.sqlite"};
  await must("saveAs tdf", "webScope.saveAs", [live, "tdf", tdf, saveInfo]);
  await must("getTdfUseCaseInfo", "webScope.getTdfUseCaseInfo", [tdf]);
  await must("saveAs csv", "webScope.saveAs", [live, "csv", record.files.csv, {}]);
  const reopened = await fileTrace("tdf", tdf, false);
  const database = await fileTrace("db", tdf, true);
  const term = (value) => ({column: "Program Address", operator: "==", value: value});
  await must("db.filterTable", "webScope.filterTable", [database, {term: term("0x1008")}]);
  await page("db.filteredPage", database);
  await must("db.clearFilter", "webScope.clearFilter", [database]);
  await must("db.findInTrace", "webScope.findInTrace", [database, {term: term("0x100C"), direction: "forward"}]);
  await must("saveAs sqlite", "webScope.saveAs", [database, "sqlite", record.files.sqlite, {}]);

  await must("fireEvent", "webScope.fireEvent", ["x"]);
  for (const [step, handle] of [["db", database], ["tdf", reopened], ["live", live]]) {
    await must(step + ".destroyTrace", "webScope.destroyTrace", [handle]);
  }
  await must("shutdown", "webScope.shutdown");
}

async function probe() {
  try {
    await connect(params.get("ws"));
    finish("opened");
  } catch (error) {
    finish("refused: " + error.message);
  }
}

if (params.get("mode") === "probe") {
  probe();
} else {
  road().then(() => finish("done"), (error) => finish("failed: " + error.message));
}
