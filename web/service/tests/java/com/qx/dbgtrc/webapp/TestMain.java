package com.qx.dbgtrc.webapp;

import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.WebSocket;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CompletionStage;
import java.util.concurrent.TimeUnit;

/**
 * The host's Java side in one program: loads the installation tree's
 * WebScope.so, starts the bridge on the tree's base folder, reads the port and
 * the live session's devices through the natives, and talks to the service
 * over WebSocket. Usage: TestMain <tree root> [--no-session]; with
 * --no-session the session is expected to be unreachable. Exits with 0 when
 * every check held.
 */
public final class TestMain {
    private static final int FIRST_PORT = 49152;
    private static final int LAST_PORT = 65535;
    private static final int VELL2_DEVICE_ID = 0x0C302001;
    private static int failures = 0;

    private TestMain() {
    }

    private static void expect(boolean held, String what) {
        System.out.println((held ? "ok: " : "FAILED: ") + what);
        if (!held) {
            ++failures;
        }
    }

    private static boolean isServicePort(int port) {
        return port >= FIRST_PORT && port <= LAST_PORT;
    }

    private static int waitForPort() throws InterruptedException {
        final int first = WebScopeInterface.getWebScopePortNumber();
        expect(first == -1 || isServicePort(first), "the first port answer is -1 or a service port: " + first);
        final long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(10);
        int port = first;
        while (!isServicePort(port) && System.nanoTime() < deadline) {
            Thread.sleep(10);
            port = WebScopeInterface.getWebScopePortNumber();
        }
        expect(isServicePort(port), "the service listens within 10 s on " + port);
        return port;
    }

    private static void checkLiveSession() {
        expect(WebScopeInterface.getNumDevices() == 1, "the live session has one device");
        expect(WebScopeInterface.getDeviceID(0) == VELL2_DEVICE_ID, "device 0 is the vell2");
        expect(WebScopeInterface.getDeviceID(-1) == 0, "device -1 is 0");
        expect(WebScopeInterface.getDeviceID(1) == 0, "device 1 (the count) is 0");
        expect(Arrays.equals(WebScopeInterface.getProcessorInfo(""), new String[] {"", ""}),
                "an empty processor name gives two empty texts");
        final String[] info = WebScopeInterface.getProcessorInfo("vell2/Armv8a_0");
        expect(Arrays.equals(info, new String[] {"Armv8a_0", "Armv8a"}),
                "vell2/Armv8a_0 gives its local and type names: " + Arrays.toString(info));
    }

    private static void checkNoSession() {
        expect(WebScopeInterface.getNumDevices() == 0, "no session: no devices");
        expect(WebScopeInterface.getDeviceID(0) == 0, "no session: device 0 is 0");
        expect(WebScopeInterface.getProcessorInfo("vell2/Armv8a_0") == null, "no session: no processor info");
    }

    /** One text message, assembled from its parts. */
    private static final class ReplyListener implements WebSocket.Listener {
        final CompletableFuture<String> reply = new CompletableFuture<>();
        private final StringBuilder parts = new StringBuilder();

        @Override
        public CompletionStage<?> onText(WebSocket socket, CharSequence data, boolean last) {
            parts.append(data);
            if (last) {
                reply.complete(parts.toString());
            }
            socket.request(1);
            return null;
        }

        @Override
        public void onError(WebSocket socket, Throwable error) {
            reply.completeExceptionally(error);
        }
    }

    private static void checkListCommands(int port) throws Exception {
        final ReplyListener listener = new ReplyListener();
        final WebSocket socket = HttpClient.newHttpClient().newWebSocketBuilder()
                .buildAsync(URI.create("ws://127.0.0.1:" + port + "/"), listener).get(10, TimeUnit.SECONDS);
        socket.sendText("{\"command\":\"listCommands\",\"id\":3}", true).get(10, TimeUnit.SECONDS);
        final String reply = listener.reply.get(10, TimeUnit.SECONDS);
        expect(reply.startsWith("{\"data\":{\"commands\":[") && reply.contains("\"listCommands\"")
                && reply.endsWith("]},\"response\":3}"), "listCommands is answered: " + reply);
        socket.sendClose(WebSocket.NORMAL_CLOSURE, "").get(10, TimeUnit.SECONDS);
    }

    public static void main(String[] arguments) throws Exception {
        final Path treeRoot = Path.of(arguments[0]);
        final boolean liveSession = !(arguments.length > 1 && arguments[1].equals("--no-session"));
        System.load(treeRoot.resolve("wkb_base/probe/analysis/bin/WebScope.so").toString());
        WebScopeInterface.initJavaInterface(treeRoot.resolve("wkb_base") + "/");
        final int port = waitForPort();
        if (liveSession) {
            checkLiveSession();
        } else {
            checkNoSession();
        }
        // Told without clients: nothing to hear it, nothing to fail.
        WebScopeInterface.setDebugSessionAvailable(true);
        WebScopeInterface.updateDebugContext(new String[] {"vell2/Armv8a_0", null});
        WebScopeInterface.updateDebugContext(null);
        if (isServicePort(port)) {
            checkListCommands(port);
        }
        System.out.println(failures == 0 ? "all checks held" : failures + " checks failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
