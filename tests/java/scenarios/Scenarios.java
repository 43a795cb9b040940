import com.norvel.luc.communication.OAttribute;
import com.norvel.luc.communication.OCommDestination;
import com.norvel.luc.communication.OCommDoc;
import com.norvel.luc.communication.OCommJob;
import com.norvel.luc.communication.OCommMedium;
import com.norvel.luc.communication.OCommObject;
import com.norvel.luc.communication.OCommQueue;
import com.norvel.luc.communication.OCommTransform;
import com.norvel.luc.communication.OEvent;
import com.norvel.luc.utilities.UGlobal;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Small programs that drive the client library's natives from a real JVM. Each step prints one
 * line "label: ok [result]" or "label: ExceptionClass(message)"; texts are printed with every
 * character outside printable ASCII as \\uXXXX, so the test sees exactly what Java received.
 */
public class Scenarios {
    static final String REQUESTED = "1.3.57.0.4.3.3.999.7";
    static final String DESCRIPTION = "1.0.10175.1.3.0.1";
    static final String PRINTER = "1.0.10175.1.3.1.43";
    static final String JOB_ID = "1.0.10175.1.3.1.0";
    static final String JOB_NAME = "1.0.10175.1.3.1.1";
    static final String MESSAGE = "1.0.10175.1.3.0.5";
    static final String PRINTER_CLASS = "1.0.10175.1.3.2";
    static final String JOB_CLASS = "1.0.10175.1.3.1";

    interface Step {
        Object run() throws Exception;
    }

    static void step(String label, Step step) {
        String line;
        try {
            Object result = step.run();
            line = "ok" + (result == null ? "" : " " + show(result));
        } catch (Exception e) {
            line = raised(e);
        }
        System.out.println(label + ": " + line);
        System.out.flush();
    }

    // "Class(message)", and " suppressing Class(message)" for each exception it carries as
    // suppressed.
    static String raised(Throwable e) {
        StringBuilder b = new StringBuilder(e.getClass().getSimpleName() + "(" + text(
                e.getMessage()) + ")");
        for (Throwable s : e.getSuppressed())
            b.append(" suppressing ").append(s.getClass().getSimpleName()).append('(').append(
                    text(s.getMessage())).append(')');
        return b.toString();
    }

    static String text(String s) {
        if (s == null)
            return "null";
        StringBuilder b = new StringBuilder();
        for (char c : s.toCharArray()) {
            if (c >= 0x20 && c < 0x7f)
                b.append(c);
            else
                b.append(String.format("\\u%04x", (int) c));
        }
        return b.toString();
    }

    static String show(Object o) {
        if (o instanceof OAttribute[])
            return showAttributes(Arrays.asList((OAttribute[]) o));
        if (o instanceof OEvent) {
            OEvent e = (OEvent) o;
            return text(e.id) + " " + text(e.text) + " inserts=" + showTexts(e.inserts) + " attrs="
                    + showAttributes(e.attributes);
        }
        if (o instanceof String)
            return text((String) o);
        return String.valueOf(o);
    }

    static String showTexts(List<String> texts) {
        List<String> shown = new ArrayList<>();
        for (String t : texts)
            shown.add(text(t));
        return String.join("|", shown);
    }

    static String showAttributes(List<OAttribute> attributes) {
        StringBuilder b = new StringBuilder("[");
        for (OAttribute a : attributes) {
            if (a == null) {
                b.append("null;");
                continue;
            }
            List<String> values = new ArrayList<>();
            for (int i = 0; i < a.getNumValues(); ++i)
                values.add(a.getNthValue(i));
            b.append(text(a.getID())).append('=').append(showTexts(values)).append(';');
        }
        return b.append(']').toString();
    }

    // The first value of one attribute in a list result; "<none>" when it is not there.
    static String valueOf(OAttribute[] attributes, String id) {
        for (OAttribute a : attributes)
            if (a != null && a.getID().equals(id) && a.getNumValues() > 0)
                return text(a.getNthValue(0));
        return "<none>";
    }

    static OAttribute attribute(String id, String... values) {
        OAttribute a = new OAttribute(id);
        for (String v : values)
            a.addValue(v);
        return a;
    }

    static OAttribute[] attributes(OAttribute... a) {
        return a;
    }

    static final OAttribute[] NONE = new OAttribute[0];

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
        case "connect":
            connect(args);
            break;
        case "events":
            events(args);
            break;
        case "objects":
            objects(args);
            break;
        case "print":
            print(args);
            break;
        case "find":
            find(args);
            break;
        case "jobs":
            jobs(args);
            break;
        case "jobpages":
            jobPages(args);
            break;
        case "natives":
            NativeCalls.run(args);
            break;
        default:
            System.out.println("unknown scenario " + args[0]);
            System.exit(2);
        }
    }

    // connect HOST MISMATCHED_PORT MATCHING_PORT DEAD_PORT NO_EVENTS_PORT
    static void connect(String[] a) {
        OCommObject comm = new OCommObject();
        OCommDestination printer = new OCommDestination("p1", "");
        OAttribute[] wanted = attributes(new OAttribute(DESCRIPTION));
        step("version before", () -> comm.getClientInterfaceVersion());
        step("event before", () -> comm.getEvent());
        step("list before", () -> valueOf(printer.listAttributes("", "p1", wanted, REQUESTED),
                DESCRIPTION));
        step("connect mismatched", () -> {
            comm.connectToServer(a[1], a[2]);
            return null;
        });
        step("list mismatched", () -> valueOf(printer.listAttributes("", "p1", wanted, REQUESTED),
                DESCRIPTION));
        step("version mismatched", () -> comm.getClientInterfaceVersion());
        step("connect dead", () -> {
            comm.connectToServer(a[1], a[4]);
            return null;
        });
        step("version after dead", () -> comm.getClientInterfaceVersion());
        step("list after dead", () -> valueOf(printer.listAttributes("", "p1", wanted, REQUESTED),
                DESCRIPTION));
        step("connect matching", () -> {
            comm.connectToServer(a[1], a[3]);
            return null;
        });
        step("version matching", () -> comm.getClientInterfaceVersion());
        step("list matching", () -> valueOf(printer.listAttributes("", "p1", wanted, REQUESTED),
                DESCRIPTION));
        step("connect no events", () -> {
            comm.connectToServer(a[1], a[5]);
            return null;
        });
        step("version after no events", () -> comm.getClientInterfaceVersion());
        step("list after no events", () -> valueOf(printer.listAttributes("", "p1", wanted,
                REQUESTED), DESCRIPTION));
    }

    // events HOST PORT: a reconnect from another thread while the first getEvent waits
    static void events(String[] a) throws Exception {
        OCommObject comm = new OCommObject();
        step("connect", () -> {
            comm.connectToServer(a[1], a[2]);
            return null;
        });
        step("register none", () -> {
            comm.registerForEvents(new String[0], true);
            return null;
        });
        step("register", () -> {
            comm.registerForEvents(new String[] {"srvA"}, true);
            return null;
        });
        Thread other = new Thread(() -> {
            try {
                Thread.sleep(500);
            } catch (InterruptedException e) {
                return;
            }
            step("reconnect", () -> {
                comm.connectToServer(a[1], a[2]);
                comm.registerForEvents(new String[] {"srvB"}, true);
                return null;
            });
        });
        other.start();
        step("first event", () -> comm.getEvent());
        other.join();
        step("second event", () -> comm.getEvent());
        step("unregister", () -> {
            comm.registerForEvents(new String[] {"srvB"}, false);
            return null;
        });
        step("register null name", () -> {
            comm.registerForEvents(new String[] {"srvC", null}, true);
            return null;
        });
    }

    // objects HOST PORT VICTIM_PORT HAND_OVER_DIR: the victim server is stopped at the hand-over
    static void objects(String[] a) {
        OCommObject comm = new OCommObject();
        step("connect", () -> {
            comm.connectToServer(a[1], a[2]);
            return null;
        });
        OAttribute[] wanted = attributes(new OAttribute(DESCRIPTION));

        OCommDestination printer = new OCommDestination("pj", "");
        step("printer create", () -> {
            printer.create("", "pj", attributes(attribute(DESCRIPTION, "Hall")));
            return null;
        });
        step("printer set", () -> {
            printer.sendAttributesToServer("", "pj", attributes(attribute(DESCRIPTION, "Hall 2")));
            return null;
        });
        step("printer list", () -> valueOf(printer.listAttributes("", "pj", wanted, REQUESTED),
                DESCRIPTION));
        step("printer pause", () -> {
            printer.pause("", "pj", MESSAGE, "lunch", "1.0.10175.1.3.2.3", "now");
            return null;
        });
        step("printer resume", () -> {
            printer.resume("", "pj");
            return null;
        });
        step("printer delete", () -> {
            printer.delete("", "pj");
            return null;
        });
        step("printer list deleted",
                () -> printer.listAttributes("", "pj", wanted, REQUESTED).length);

        OCommQueue queue = new OCommQueue("qj", "");
        step("queue create", () -> {
            queue.create("", "qj");
            return null;
        });
        step("queue set", () -> {
            queue.sendAttributesToServer("", "qj", attributes(attribute(DESCRIPTION, "Night")));
            return null;
        });
        step("queue list", () -> valueOf(queue.listAttributes("", "qj", wanted, REQUESTED),
                DESCRIPTION));
        step("queue pause", () -> {
            queue.pause("", "qj");
            return null;
        });
        step("queue resume", () -> {
            queue.resume("", "qj");
            return null;
        });
        step("queue delete", () -> {
            queue.delete("", "qj");
            return null;
        });

        OCommTransform transform = new OCommTransform("tj", "");
        step("transform create", () -> {
            transform.create("", "tj", attributes(attribute(DESCRIPTION, "to PDF")));
            return null;
        });
        step("transform set", () -> {
            transform.sendAttributesToServer("", "tj",
                    attributes(attribute(DESCRIPTION, "to PostScript")));
            return null;
        });
        step("transform list", () -> valueOf(transform.listAttributes("", "tj", wanted,
                REQUESTED), DESCRIPTION));
        step("transform delete", () -> {
            transform.delete("", "tj");
            return null;
        });

        OCommMedium medium = new OCommMedium("mj", "");
        step("medium create", () -> {
            medium.create("", "mj", attributes(attribute(DESCRIPTION, "letter")));
            return null;
        });
        step("medium set", () -> {
            medium.sendAttributesToServer("", "mj", attributes(attribute(DESCRIPTION, "legal")));
            return null;
        });
        step("medium list", () -> valueOf(medium.listAttributes("", "mj", wanted, REQUESTED),
                DESCRIPTION));
        step("medium delete", () -> {
            medium.delete("", "mj");
            return null;
        });

        OCommJob job = new OCommJob("1", "");
        step("job list", () -> job.listAttributes("", "1", NONE, REQUESTED));

        // Attributes that cannot be converted stop the operation before anything is sent.
        step("set null value", () -> {
            printer.sendAttributesToServer("", "p1", attributes(attribute(DESCRIPTION, "a",
                    null)));
            return null;
        });
        comm.saveNoMemoryText("kein Speicher");
        step("set null element", () -> {
            queue.sendAttributesToServer("", "q1", new OAttribute[] {null});
            return null;
        });
        step("create null name", () -> {
            medium.create("", null, NONE);
            return null;
        });

        // A refusal of the server: its own text.
        step("resume unknown", () -> {
            queue.resume("", "nosuch");
            return null;
        });

        // A server that has gone away since the connect: the text of "Error_452".
        step("connect victim", () -> {
            comm.connectToServer(a[1], a[3]);
            return null;
        });
        handOver(a[4]);
        step("pause unreachable", () -> {
            queue.pause("", "q1");
            return null;
        });
        OCommJob known = new OCommJob();
        known._localJobID = "1";
        step("add unreachable", () -> known.addDocument(new ScriptedStream(false, 10), NONE, NONE,
                "late.txt"));
        System.out.println("asked: " + UGlobal.asked);
    }

    // Tells the test that this side is ready (file "ready" in dir) and waits until the test
    // has done its part (file "done").
    static void handOver(String dir) {
        try {
            java.nio.file.Files.writeString(java.nio.file.Path.of(dir, "ready"), "");
            for (int i = 0; i < 400 && !java.nio.file.Files.exists(java.nio.file.Path.of(dir,
                    "done")); ++i)
                Thread.sleep(50);
        } catch (Exception e) {
            System.out.println("hand-over failed: " + e);
        }
    }

    // An InputStream that answers its reads from a script of counts: n > 0 fills n bytes of
    // 'x', 0 reads nothing, -1 is the end, and any other count is answered as it stands.
    static class ScriptedStream extends InputStream {
        final int[] counts;
        int next = 0;
        final boolean failAtEnd;

        ScriptedStream(boolean failAtEnd, int... counts) {
            this.counts = counts;
            this.failAtEnd = failAtEnd;
        }

        @Override
        public int read() {
            throw new UnsupportedOperationException();
        }

        @Override
        public int read(byte[] b) throws IOException {
            if (next == counts.length) {
                if (failAtEnd)
                    throw new IOException("disk gone");
                return -1;
            }
            int n = counts[next++];
            for (int i = 0; i < n && i < b.length; ++i)
                b[i] = 'x';
            return n;
        }
    }

    static byte[] pattern(int length) {
        byte[] b = new byte[length];
        for (int i = 0; i < length; ++i)
            b[i] = (byte) ('a' + i % 26);
        return b;
    }

    // print HOST PORT: the server gives the jobs named noid, badid, leadascii and leadend
    // unusable identifiers
    static void print(String[] a) {
        OCommObject comm = new OCommObject();
        step("connect", () -> {
            comm.connectToServer(a[1], a[2]);
            return null;
        });
        OCommDestination printer = new OCommDestination("p1", "");
        OAttribute[] onP1 = attributes(attribute(PRINTER, "p1"));

        step("print in one call", () -> {
            OAttribute[] result = printer.printJob(onP1, new ByteArrayInputStream(pattern(12000)),
                    "report.txt", null);
            return "id=" + valueOf(result, JOB_ID) + " printer=" + valueOf(result, PRINTER);
        });

        OCommJob job = new OCommJob();
        step("create job", () -> job.createJobOnServer(onP1, null) + " " + job._localJobID);
        step("add document", () -> job.addDocument(new ScriptedStream(false, 0, 3000, 0, 1000),
                NONE, NONE, "part1.txt"));
        step("add empty document", () -> job.addDocument(new ScriptedStream(false), NONE, NONE,
                "empty.txt"));
        step("print job", () -> {
            OAttribute[] result = job.printJob(NONE);
            return "id=" + valueOf(result, JOB_ID) + " same=" + valueOf(result, JOB_ID).equals(
                    job._localJobID);
        });

        OCommJob unnamed = new OCommJob();
        step("add without id", () -> unnamed.addDocument(new ScriptedStream(false, 10), NONE, NONE,
                "lost.txt"));
        step("print without id", () -> unnamed.printJob(NONE) == null);

        for (int bad : new int[] {6000, -2}) {
            step("read " + bad, () -> printer.printJob(onP1, new ScriptedStream(false, 100, bad),
                    "bad.txt", null) == null);
        }
        step("read fails", () -> printer.printJob(onP1, new ScriptedStream(true, 100), "io.txt",
                null) == null);

        for (String name : new String[] {"noid", "badid", "leadascii", "leadend"}) {
            OCommJob odd = new OCommJob();
            step("create " + name, () -> odd.createJobOnServer(attributes(attribute(PRINTER, "p1"),
                    attribute(JOB_NAME, name)), null));
            step("kept " + name, () -> odd._localJobID);
        }
    }

    // find HOST PORT: five printers of s1 in pages, the jobs of pa with their documents, and
    // the scripted answers named by the filters "boom", "grow" and "overflow"
    static void find(String[] a) {
        OCommObject comm = new OCommObject();
        step("connect", () -> {
            comm.connectToServer(a[1], a[2]);
            return null;
        });
        comm.saveNativeDocAttrs(new String[] {"1.0.10175.1.3.15.0", "1.0.10175.1.3.1.107"});
        OAttribute[] printerWanted = attributes(new OAttribute("1.0.10175.1.3.2.0"),
                new OAttribute(DESCRIPTION));
        for (String filter : new String[] {"", "boom", "grow", "overflow"}) {
            StringBuffer errors = new StringBuffer();
            step("printers " + filter, () -> showFound(comm.findObjects("s1", null, "",
                    PRINTER_CLASS, printerWanted, filter, errors)) + " errors=" + text(
                            errors.toString()));
        }
        StringBuffer errors = new StringBuffer();
        step("jobs", () -> showFound(comm.findObjects("", null, "pa", JOB_CLASS,
                attributes(new OAttribute(JOB_NAME), new OAttribute("1.0.10175.1.3.15.0"),
                        new OAttribute("1.0.10175.1.3.1.107")), "", errors)));
        StringBuffer unknownErrors = new StringBuffer();
        step("jobs unknown", () -> showFound(comm.findObjects("", null, "nosuch", JOB_CLASS, NONE,
                "", unknownErrors)) + " errors=" + text(unknownErrors.toString()));
        step("named", () -> showFound(comm.findObjects2("", new String[] {"pc", "pa"}, "",
                PRINTER_CLASS, NONE, attributes(attribute(DESCRIPTION, "printer c")), "",
                errors)));
        step("none", () -> showFound(comm.findObjects("", new String[] {"nosuch"}, "",
                PRINTER_CLASS, NONE, "", errors)));
        step("bad class", () -> comm.findObjects("s1", null, "", PRINTER_CLASS + " ", NONE, "",
                errors));
    }

    // jobs HOST PORT: the jobs of px (no, one and three documents) with every attribute asked
    // for, the job's identifier and name among them; again after the saved document-attribute
    // identifiers change, and with none saved.
    static void jobs(String[] a) {
        OCommObject comm = connected(a);
        OAttribute[] wanted = jobAttributesWanted();
        String[][] saved = {{"1.0.10175.1.3.15.0", "1.0.10175.1.3.1.107"},
            {"1.0.10175.1.3.1.107"}, {}};
        for (String[] ids : saved) {
            comm.saveNativeDocAttrs(ids);
            StringBuffer errors = new StringBuffer();
            step("saved " + String.join(" ", ids), () -> showFound(comm.findObjects("", null,
                    "px", JOB_CLASS, wanted, "", errors)) + " errors=" + text(errors
                            .toString()));
        }
    }

    // jobpages HOST PORT PRINTER...: the jobs of each printer with the attributes of "jobs"
    // asked for, under four sets of saved document-attribute identifiers, one of which holds a
    // job attribute.
    static void jobPages(String[] a) {
        OCommObject comm = connected(a);
        OAttribute[] wanted = jobAttributesWanted();
        String[][] saved = {{"1.0.10175.1.3.15.0", "1.0.10175.1.3.1.107"},
            {"1.0.10175.1.3.1.107"}, {}, {"1.0.10175.1.3.1.2", "8.8.8"}};
        for (int p = 3; p < a.length; ++p) {
            String printer = a[p];
            for (String[] ids : saved) {
                comm.saveNativeDocAttrs(ids);
                StringBuffer errors = new StringBuffer();
                step(printer + " saved " + String.join(" ", ids), () -> showFound(
                        comm.findObjects("", null, printer, JOB_CLASS, wanted, "", errors))
                        + " errors=" + text(errors.toString()));
            }
        }
    }

    // A connection to HOST PORT (arguments 1 and 2), made as the step "connect".
    static OCommObject connected(String[] a) {
        OCommObject comm = new OCommObject();
        step("connect", () -> {
            comm.connectToServer(a[1], a[2]);
            return null;
        });
        return comm;
    }

    // Every attribute of the jobs data, the job's identifier and name among them.
    static OAttribute[] jobAttributesWanted() {
        return attributes(new OAttribute(JOB_NAME), new OAttribute("1.0.10175.1.3.1.2"),
                new OAttribute("1.0.10175.1.3.1.31"), new OAttribute("1.0.10175.1.3.15.0"),
                new OAttribute("1.0.10175.1.3.1.107"), new OAttribute(JOB_ID));
    }

    static String showFound(OCommObject[] found) {
        StringBuilder b = new StringBuilder(found.length + ":");
        for (OCommObject o : found) {
            if (o == null) {
                b.append(" null");
                continue;
            }
            b.append(' ').append(o.getClass().getSimpleName()).append('(').append(text(o.name))
                    .append('@').append(text(o.server)).append(')').append(showAttributes(
                            o.attributes));
            if (o instanceof OCommJob)
                for (OCommDoc d : ((OCommJob) o).documents)
                    b.append(" doc").append(showAttributes(d.attributes));
        }
        return b.toString();
    }
}
