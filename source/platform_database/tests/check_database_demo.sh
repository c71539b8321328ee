#!/bin/sh
# Usage: check_database_demo.sh <platform_database_demo> <fixture.xml> <device id> <device name>
# Looks the device up through qx_evxt_database with the platform log on, then
# checks the log: its header, one "Adding device" record for each DEVICE of the
# fixture (every device of it must be complete), and the match.
demo=$1
fixture=$2
deviceId=$3
deviceName=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixture" "$work/evx_trace_platform.xml"

QX_TRACE_LOGGING=1 QX_TRACE_LOGFILE="$work/platform.log" LUMEN_XMLDB="$work" "$demo" "$deviceId" || exit 1
log="$work/platform.log"
cat "$log"

status=0
grep -q '^key - 1st column Mn | Fx | W | E: Record type' "$log" || { echo "no header"; status=1; }
added=$(grep -c '^ MP .*  Adding device: name=.*)\.$' "$log")
devices=$(xmllint --xpath 'count(//DEVICES/PLATFORM/DEVICE)' "$fixture")
if [ "$added" != "$devices" ]; then
    echo "$added devices added, $devices in the fixture"
    status=1
fi
grep -q "^ MP .*  Device (id=0x[0-9a-f]\{8\}) matched to $deviceName, platform is .*\.\$" "$log" ||
    { echo "no match record for $deviceName"; status=1; }
exit $status
