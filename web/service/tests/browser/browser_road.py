#!/usr/bin/python3
"""The browser's road: Debian's headless Chromium, driven by python3-selenium
through /usr/bin/chromedriver, runs road.js against qx_web_host serving the
simulated vell2 with the user road's loop loaded into vell2/Armv8a_0, and the
record the page leaves is checked against the user road's rows.

    browser_road.py --bin <build/bin> --user-road <user_road program>

Everything runs on 127.0.0.1; every wait is bounded, and the host, the page's
server and the browser are stopped whatever happens.
"""
import argparse
import csv
import functools
import http.server
import json
import os
import queue
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

HERE = Path(__file__).resolve().parent
CORE = "vell2/Armv8a_0"
HOST_WAIT = 60
PAGE_WAIT = 120

# The names "listCommands" lists once the command table is whole: the 64
# rows of the table and itself.
ALL_COMMANDS = {"listCommands"} | {"webScope." + name for name in (
    "shutdown setProperties getProperties isTargetConnected connectTarget disconnectTarget "
    "enableTargetEvents disableTargetEvents enableTargetPreRunEvent disableTargetPreRunEvent "
    "enableTraceTableSizeEvent disableTraceTableSizeEvent createOperation setOperationOptions "
    "setEnableOperation releaseOperation preRunComplete setPreRunTimeout getDevices createTrace "
    "createTraceDb destroyTrace startTraceCapture stopTraceCapture readTraceColumnNames readObjectFile "
    "fetchTraceData setTraceProcessor computeExecutionProfile readTraceDataPage readMtbTraceData "
    "bufferItmTraceData readItmTraceData readItmTraceDataFuncProfiling readItmTraceDataVariableProfiling "
    "readItmTraceExceptionProfiling readItmTraceDataSWMessages readItmTraceDataLoggingPage "
    "readItmTraceDataVariablePage readItmTraceDataExceptionPage getReducedGraphData getMostRecentTraceData "
    "getNumberOfGaps fileDialog getUseCaseUrls saveAs saveToTdf getTdfUseCaseInfo setupColumnProcessing "
    "setDisassemblyViewAddress setEditorViewLocation filterTable clearFilter findInTrace fireEvent "
    "getOutFileHandle releaseOutFileHandle getSymbolValue getProfileHandle releaseProfileHandle "
    "getProfileData getProfileRuns deleteProfileRun deleteExecutable").split()}
assert len(ALL_COMMANDS) == 65


class RoadFailure(Exception):
    pass


class Checks:
    """Collects what did not hold, so that one run tells all of it."""

    def __init__(self):
        self.failures = []

    def expect(self, holds, what):
        if not holds:
            self.failures.append(what)
        return holds

    def equal(self, actual, expected, what):
        return self.expect(actual == expected, f"{what}: {actual!r}, expected {expected!r}")


def run_user_road(user_road, bin_dir, folder):
    environment = dict(os.environ, QX_USER_ROAD_FOLDER=str(folder), LD_LIBRARY_PATH=str(bin_dir))
    result = subprocess.run([str(user_road), "--gtest_filter=user_road.vell2_Armv8a_0"], env=environment,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120, text=True)
    if result.returncode != 0:
        raise RoadFailure("user_road failed:\n" + result.stdout[-4000:])
    rows = (folder / "vell2_Armv8a_0.rows").read_text().splitlines()
    if not rows or not (folder / "loop.bin").is_file():
        raise RoadFailure("user_road left no rows or no loop.bin in " + str(folder))
    return rows


class Host:
    """qx_web_host on the simulated vell2 with the loop loaded; its port read
    from the address it prints."""

    def __init__(self, bin_dir, image, profile):
        environment = dict(os.environ, HOME=str(profile), USERPROFILE=str(profile))
        self.process = subprocess.Popen(
            [str(bin_dir / "qx_web_host"), "--target", str(bin_dir / "targets" / "vell2.xml"),
             "--load-program", f"{CORE}={image}@0x1000"],
            env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = queue.Queue()
        self.output = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.output.append(line)
            self.lines.put(line)
        self.lines.put(None)

    def port(self):
        try:
            line = self.lines.get(timeout=HOST_WAIT)
        except queue.Empty:
            raise RoadFailure(f"qx_web_host printed no address within {HOST_WAIT} s")
        if line is None or not line.startswith("ws://127.0.0.1:"):
            raise RoadFailure("qx_web_host did not start: " + "".join(self.output))
        return int(line.strip()[len("ws://127.0.0.1:"):].rstrip("/"))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)


class PageServer:
    """This folder served on 127.0.0.1, a free port."""

    def __init__(self):
        handler = functools.partial(QuietHandler, directory=str(HERE))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.server.server_address[1]}/{path}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={profile}"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def run_page(driver, url):
    """Opens the page and waits for its status line to leave "running"."""
    driver.get(url)
    WebDriverWait(driver, PAGE_WAIT).until(
        lambda d: d.find_element(By.ID, "status").text not in ("", "running"))
    status = driver.find_element(By.ID, "status").text
    text = driver.find_element(By.ID, "record").get_attribute("textContent")
    return status, json.loads(text) if text else {}


def message_index(record, predicate):
    """The index of the first recorded message the predicate takes, or -1."""
    for index, message in enumerate(record["messages"]):
        if predicate(message["dir"], json.loads(message["text"])):
            return index
    return -1


def reply_index(record, step):
    """The index of the message that answered the step."""
    reply = record["replies"][step]
    return message_index(record, lambda direction, parsed: direction == "in" and parsed == reply)


def little_endian(digits):
    """A number's hexadecimal digits as the user road writes a cell: its bytes
    lowest first, lower-case."""
    digits = digits.lower()
    if len(digits) % 2:
        digits = "0" + digits
    return "".join(digits[i:i + 2] for i in range(len(digits) - 2, -1, -2))


def row_lines(columns, page, numeric, prefix):
    """The page's rows as the user road writes rows: "Name=value" joined by
    " | ", null cells left out, a number cell (its digits after the prefix) as
    its bytes lowest first."""
    lines = []
    for row in page:
        cells = []
        for name, index in zip(columns, range(len(row))):
            value = row[index]
            if value is None:
                continue
            if index in numeric and value.startswith(prefix):
                value = little_endian(value[len(prefix):])
            cells.append(f"{name}={value}")
        lines.append(" | ".join(cells))
    return lines


def check_record(record, rows, checks):
    replies = record["replies"]
    listed = replies["listCommands"]["data"]["commands"]
    checks.equal(len(listed), 65, "the names listed")
    checks.equal(set(listed), ALL_COMMANDS, "the names listed: the table's 64 and listCommands")

    live = replies["live.createOperation"]["data"]["handle"]
    sizes = [e["data"] for e in record["events"]
             if e["event"] == "webScope.traceTableSizeEvent" and e["data"]["handle"] == live]
    growing = [s["size"] for s in sizes if not s["isFinal"]]
    finals = [s["size"] for s in sizes if s["isFinal"]]
    checks.equal(finals, [len(rows)], "the live trace's final size, once")
    checks.expect(growing == sorted(growing) and all(size < len(rows) for size in growing),
                  f"the live sizes grow below the final one: {growing}")
    final_at = message_index(record, lambda d, p: p.get("event") == "webScope.traceTableSizeEvent" and
                             p["data"]["handle"] == live and p["data"]["isFinal"])
    read_at = message_index(record, lambda d, p: p.get("event") == "webScope.targetEvent" and
                            p["data"]["eventName"] == "TraceDataRead")
    checks.expect(0 <= final_at < read_at, "the final size comes before TraceDataRead")
    stopped_at = message_index(record, lambda d, p: p.get("event") == "webScope.targetEvent" and
                               p["data"]["eventName"].startswith("traceChannelStopped"))
    checks.expect(stopped_at > reply_index(record, "live.stopTraceCapture"),
                  "a traceChannelStopped event after the stop")

    checks.equal(replies["getTdfUseCaseInfo"]["data"]["sectionInfo"], record["saveInfo"],
                 "the use-case section as it was sent")
    reopened = replies["tdf.createOperation"]["data"]["handle"]
    reopened_finals = [e["data"]["size"] for e in record["events"]
                       if e["event"] == "webScope.traceTableSizeEvent" and e["data"]["handle"] == reopened and
                       e["data"]["isFinal"]]
    checks.equal(reopened_finals, [len(rows)], "the reopened trace's final size")
    checks.equal(replies["tdf.readTraceColumnNames"]["data"]["columns"],
                 replies["live.readTraceColumnNames"]["data"]["columns"], "the reopened trace's columns")

    # The pages: the live one as the user road's rows, the reopened one the
    # same, the database's (hexadecimal without prefix) the rows again.
    columns = replies["live.readTraceColumnNames"]["data"]["columns"]
    live_page = replies["live.page"]["data"]["traceData"]
    numeric = {index for row in live_page for index, value in enumerate(row)
               if isinstance(value, str) and value.startswith("0x")}
    checks.equal(replies["live.page"]["data"]["numRows"], len(rows), "the live page's row count")
    checks.equal(row_lines(columns, live_page, numeric, "0x"), rows, "the live page as the user road's rows")
    checks.equal(replies["tdf.page"]["data"]["traceData"], live_page, "the reopened page")
    checks.equal(row_lines(replies["db.readTraceColumnNames"]["data"]["columns"],
                           replies["db.page"]["data"]["traceData"], numeric, ""), rows,
                 "the database's page as the user road's rows")
    # The database filtered to the rows of 0x1008, cleared, and searched for
    # the first row of 0x100C (rows numbered from 1).
    filtered = replies["db.filteredPage"]["data"]["traceData"]
    checks.equal(replies["db.filterTable"]["data"]["rowCount"], 4, "the filter's row count")
    checks.equal([row[columns.index("Program Address")] for row in filtered], ["00001008"] * 4,
                 "the filtered page holds only the rows of 0x1008")
    checks.equal(replies["db.clearFilter"]["data"]["rowCount"], len(rows), "the cleared filter's row count")
    first = next(index for index, line in enumerate(rows, 1) if line.startswith("Program Address=0c100000 "))
    checks.equal(replies["db.findInTrace"]["data"]["rowNumber"], first, "the first row of 0x100C")
    graph = replies["live.getReducedGraphData"]["data"]
    checks.equal(graph["table"], [live_page[0], live_page[(len(live_page) - 1) // 2], live_page[-1]],
                 "the reduced graph of three rows")
    checks.equal(replies["live.getNumberOfGaps"]["data"]["numRead"], 0, "no gaps")
    with open(record["files"]["csv"], newline="") as text:
        checks.equal(list(csv.reader(text)), [["" if cell is None else cell for cell in row] for row in live_page],
                     "the CSV file as the live page")
    with sqlite3.connect(record["files"]["sqlite"]) as database:
        names = [entry[1] for entry in database.execute("PRAGMA table_info(TraceTable)")]
        checks.expect("Program_Address" in names, f"the SQLite file's columns {names} hold Program_Address")
        checks.equal(database.execute("SELECT COUNT(*) FROM TraceTable").fetchone()[0], len(rows),
                     "the SQLite file's rows")

    custom_at = message_index(record, lambda d, p: p.get("event") == "webScope.customEvent" and
                              p["data"] == {"eventData": "x"})
    checks.expect(0 <= custom_at < reply_index(record, "fireEvent"), "the custom event before its response")


def road(arguments, checks):
    bin_dir = Path(arguments.bin).resolve()
    with tempfile.TemporaryDirectory(prefix="browser_road_") as temporary:
        folder = Path(temporary)
        rows = run_user_road(Path(arguments.user_road).resolve(), bin_dir, folder / "road")
        for name in ("host_profile", "browser_profile"):
            (folder / name).mkdir()
        host = server = driver = None
        try:
            host = Host(bin_dir, folder / "road" / "loop.bin", folder / "host_profile")
            port = host.port()
            server = PageServer()
            driver = browser(folder / "browser_profile")
            status, record = run_page(driver, server.url(f"road.html?ws={port}&folder={folder / 'road'}"))
            if not checks.equal(status, "done", "the road's status"):
                print(json.dumps(record, indent=1)[-6000:], file=sys.stderr)
            else:
                check_record(record, rows, checks)
                print(f"the road ran {len(record['steps'])} steps, {len(record['messages'])} messages:",
                      ", ".join(record["steps"]))
            status, _ = run_page(driver, (HERE / "road.html").as_uri() + f"?ws={port}&mode=probe")
            checks.equal(status, "refused: closed without opening", "a file:// page's socket")
        finally:
            if driver is not None:
                driver.quit()
            if server is not None:
                server.stop()
            if host is not None:
                host.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--user-road", required=True, help="the user_road test program")
    arguments = parser.parse_args()
    checks = Checks()
    try:
        road(arguments, checks)
    except RoadFailure as failure:
        checks.failures.append(str(failure))
    for failure in checks.failures:
        print("FAILED:", failure, file=sys.stderr)
    if checks.failures:
        return 1
    print("the browser's road held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
