import com.norvel.luc.communication.OAttribute;
import com.norvel.luc.communication.OCommDestination;
import com.norvel.luc.communication.OCommJob;
import com.norvel.luc.communication.OCommObject;
import java.io.ByteArrayInputStream;
import java.io.InputStream;

/**
 * The natives fed what a careless or hostile Java caller may hand them: classes that do not
 * fit the road, attributes that claim more values than they hold, streams that never end, names
 * that are null. Lines as in Scenarios: "label: ok [result]" or "label: Exception(message)".
 */
public class Faults {
    static final String PRINTER = "1.0.10175.1.3.1.43";
    static final OAttribute[] NONE = new OAttribute[0];

    // An attribute whose count is its own claim: every index answers "v".
    static class Claiming extends OAttribute {
        final int claimed;

        Claiming(String id, int claimed) {
            super(id);
            this.claimed = claimed;
        }

        @Override
        public int getNumValues() {
            return claimed;
        }

        @Override
        public String getNthValue(int index) {
            return "v";
        }
    }

    // An attribute that claims more values than it holds, answering honestly for each index.
    static class Overclaiming extends OAttribute {
        Overclaiming(String id) {
            super(id);
            addValue("only");
        }

        @Override
        public int getNumValues() {
            return 3;
        }
    }

    // A stream whose reads return no byte `times` times, then its end.
    static class EmptyReads extends InputStream {
        int left;

        EmptyReads(int times) {
            left = times;
        }

        @Override
        public int read() {
            throw new UnsupportedOperationException();
        }

        @Override
        public int read(byte[] b) {
            return left-- > 0 ? 0 : -1;
        }
    }

    public static void main(String[] args) throws Exception {
        OCommObject comm = new OCommObject();
        Scenarios.step("connect", () -> {
            comm.connectToServer(args[1], args[2]);
            return null;
        });
        switch (args[0]) {
        case "jobs road":
            jobsRoad(comm);
            break;
        case "claims":
            claims(comm);
            break;
        case "print":
            print();
            break;
        case "counts":
            counts(comm, args);
            break;
        case "full heap":
            fullHeap(comm, args);
            break;
        case "full heap create":
            fullHeapCreate();
            break;
        case "memory":
            memory(comm, args[3]);
            break;
        case "hidden":
            hidden(args[3]);
            break;
        default:
            System.out.println("unknown scenario " + args[0]);
            System.exit(2);
        }
    }

    // The jobs of printer pa asked for as objects of every class of the table.
    static void jobsRoad(OCommObject comm) {
        String[] classes = {"1.0.10175.1.3.1", "1.2.840.113554.1.1.3.51", "1.0.10175.1.3.2",
            "1.0.10175.1.3.3", "1.0.10175.1.3.4", "1.0.10175.1.3.18", "1.0.10175.1.3.17",
            "1.0.10175.1.3.10", "1.3.57.0.4.1.3.101"};
        for (String c : classes) {
            StringBuffer errors = new StringBuffer();
            Scenarios.step("jobs as " + c, () -> Scenarios.showFound(comm.findObjects("", null,
                    "pa", c, new OAttribute[0], "", errors)));
        }
    }

    // Attributes whose value counts cannot be true, through every native that reads them. A
    // native that takes such a claim ends the scenario: the next claim would be taken too.
    static void claims(OCommObject comm) {
        OCommDestination p1 = new OCommDestination("p1", "");
        OAttribute[] onP1 = {Scenarios.attribute(PRINTER, "p1")};
        for (int claim : new int[] {5000000, Integer.MAX_VALUE}) {
            OAttribute[] claiming = {Scenarios.attribute(PRINTER, "p1"),
                new Claiming("1.0.10175.1.3.1.4", claim)};
            String c = claim == Integer.MAX_VALUE ? " max" : " huge";
            Scenarios.Step[] steps = {
                () -> new OCommJob().createJobOnServer(claiming, null),
                () -> {
                    p1.sendAttributesToServer("", "p1", claiming);
                    return null;
                },
                () -> comm.findObjects2("", new String[] {"p1"}, "", "1.0.10175.1.3.2", NONE,
                        claiming, "", new StringBuffer()),
                () -> p1.printJob(claiming, new ByteArrayInputStream(new byte[] {'x'}), "c.txt",
                        null),
                () -> {
                    OCommJob job = new OCommJob();
                    return job.createJobOnServer(onP1, null) && job.addDocument(
                            new ByteArrayInputStream(new byte[] {'x'}), claiming, NONE, "c.txt");
                },
            };
            String[] labels = {"create job", "set", "find", "print", "add document"};
            for (int i = 0; i < steps.length; ++i) {
                try {
                    steps[i].run();
                    System.out.println(labels[i] + c + ": taken");
                    return;
                } catch (Exception e) {
                    System.out.println(labels[i] + c + ": " + e.getClass().getSimpleName() + "("
                            + Scenarios.text(e.getMessage()) + ")");
                }
            }
        }
        Scenarios.step("overclaiming", () -> new OCommJob().createJobOnServer(new OAttribute[] {
            Scenarios.attribute(PRINTER, "p1"), new Overclaiming("1.0.10175.1.3.1.4")}, null));
    }

    // counts HOST PORT FILTER...: the printers of s1 that each filter names in the server's
    // script, shown as their number, the first and the last, and whether any place is null;
    // "jobs:PRINTER" asks for the jobs of PRINTER instead. A heap that runs out is a result
    // like any other, and the next search follows.
    static void counts(OCommObject comm, String[] args) {
        for (int i = 3; i < args.length; ++i) {
            String filter = args[i];
            StringBuffer errors = new StringBuffer();
            String line;
            try {
                OCommObject[] found = filter.startsWith("jobs:")
                        ? comm.findObjects("", null, filter.substring(5), "1.0.10175.1.3.1", NONE,
                                "", errors)
                        : comm.findObjects("s1", null, "", "1.0.10175.1.3.2", NONE, filter, errors);
                line = "ok " + shown(found, errors);
            } catch (Throwable e) {
                line = e.getClass().getSimpleName() + "(" + Scenarios.text(e.getMessage()) + ")";
            }
            System.out.println("printers " + filter + ": " + line);
            System.out.flush();
        }
    }

    // A chain of arrays that takes all the heap there is: blocks of every size down to one
    // element, until not even that fits.
    static Object[] fill() {
        Object[] chain = null;
        for (int n = 1 << 16; n > 0; n /= 2) {
            try {
                for (;;) {
                    Object[] block = new Object[n];
                    block[0] = chain;
                    chain = block;
                }
            } catch (Throwable e) {
                // the next size down (the error's class is not named: naming it would look
                // it up for the natives ahead of time)
            }
        }
        return chain;
    }

    // full heap HOST PORT MISMATCHED_PORT: natives called while the heap is full, each step
    // from a heap filled anew after a run of the same step with the heap free (which links the
    // step and its native: linking them in a full heap fails before the native runs). The
    // first steps meet in the full heap the first lookup of a class (the server's refusal, the
    // attributes after names that were null, the locale of a server that differs); the last
    // connects to that server. The line, made once the heap is free again, tells what the
    // native raised, or what it answered when it raised nothing.
    static void fullHeap(OCommObject comm, String[] args) {
        OAttribute[] wanted = {new OAttribute("1.0.10175.1.3.0.1")};
        OAttribute[] described = {Scenarios.attribute("1.0.10175.1.3.0.1", "sent")};
        OAttribute[] onPa = {Scenarios.attribute(PRINTER, "pa")};
        OCommDestination pa = new OCommDestination("pa", "");
        OCommJob job = new OCommJob();
        job._localJobID = "1";
        StringBuffer errors = new StringBuffer();
        String[] labels = {"promote", "send", "find", "find jobs", "list", "list refused",
            "print", "add document", "connect"};
        // The job promoted: one that is there while the heap is free, one the server refuses
        // once it is full. (The same step runs both times: a step's first run links it.)
        String[] promoted = {"1"};
        // The printer whose attributes are sent: none while the heap is free, so that the
        // attributes are first read in the full heap.
        String[] sentTo = {null};
        // The server connected to: the one of the scenario, then the one whose locale differs.
        String[] port = {args[2]};
        Scenarios.Step[] steps = {
            () -> {
                job.promote("", promoted[0]);
                return "returned";
            },
            () -> {
                pa.sendAttributesToServer("", sentTo[0], described);
                return "returned";
            },
            () -> comm.findObjects("s1", null, "", "1.0.10175.1.3.2", NONE, "", errors),
            () -> comm.findObjects("", null, "pa", "1.0.10175.1.3.1", NONE, "", errors),
            () -> pa.listAttributes("", "pa", wanted, Scenarios.REQUESTED),
            () -> pa.listAttributes("", "nosuch", wanted, Scenarios.REQUESTED),
            () -> pa.printJob(onPa, new ByteArrayInputStream(new byte[] {'x'}), "x.txt", null),
            () -> job.addDocument(new ByteArrayInputStream(new byte[] {'x'}), NONE, NONE,
                    "x.txt"),
            () -> {
                comm.connectToServer(args[1], port[0]);
                return "returned";
            },
        };
        for (int i = 0; i < steps.length; ++i) {
            for (boolean full : new boolean[] {false, true}) {
                Scenarios.Step step = steps[i];
                promoted[0] = full ? "nosuch" : "1";
                sentTo[0] = full ? "pa" : null;
                port[0] = full ? args[3] : args[2];
                Object answer = null;
                Throwable raised = null;
                Object[] ballast = full ? fill() : null;
                try {
                    answer = step.run();
                } catch (Throwable e) {
                    raised = e;
                }
                ballast = null;
                String line = raised != null
                        ? "raised " + raised.getClass().getSimpleName() + "("
                                + Scenarios.text(raised.getMessage()) + ")"
                        : "answered " + (answer == null ? "null" : "something");
                System.out.println(labels[i] + (full ? " full: " : " free: ") + line);
                System.out.flush();
            }
        }
    }

    // memory HOST PORT STEP: one step of the natives that allocate, run while the test has a
    // native allocation fail (XN_FAIL_AT): the printers or the jobs of pa (a page each with
    // CHUNKSIZE 1), jobs by name, attributes sent, a pause with its message, a listing, and
    // document-attribute identifiers saved twice (the second time may fail) before the jobs of
    // pa show which were kept.
    static void memory(OCommObject comm, String step) {
        StringBuffer errors = new StringBuffer();
        OAttribute[] printerWanted = {new OAttribute("1.0.10175.1.3.2.0"),
            new OAttribute(Scenarios.DESCRIPTION)};
        OAttribute[] jobWanted = {new OAttribute(Scenarios.JOB_NAME),
            new OAttribute("1.0.10175.1.3.15.0")};
        Scenarios.Step jobs = () -> Scenarios.showFound(comm.findObjects("", null, "pa",
                Scenarios.JOB_CLASS, jobWanted, "", errors)) + " errors=" + Scenarios.text(
                        errors.toString());
        switch (step) {
        case "printers":
            Scenarios.step(step, () -> Scenarios.showFound(comm.findObjects("s1", null, "",
                    Scenarios.PRINTER_CLASS, printerWanted, "", errors)) + " errors="
                    + Scenarios.text(errors.toString()));
            break;
        case "jobs":
            Scenarios.step(step, jobs);
            break;
        case "named jobs":
            Scenarios.step(step, () -> Scenarios.showFound(comm.findObjects("", new String[] {
                "1", "2"}, "", Scenarios.JOB_CLASS, NONE, "", errors)) + " errors="
                    + Scenarios.text(errors.toString()));
            break;
        case "send":
            Scenarios.step(step, () -> {
                new OCommDestination("pa", "").sendAttributesToServer("", "pa", new OAttribute[] {
                    Scenarios.attribute(Scenarios.DESCRIPTION, "sent")});
                return null;
            });
            break;
        case "pause":
            Scenarios.step(step, () -> {
                new OCommDestination("pa", "").pause("", "pa", Scenarios.MESSAGE, "lunch",
                        "1.0.10175.1.3.2.3", "now");
                return null;
            });
            break;
        case "list":
            Scenarios.step(step, () -> new OCommDestination("pa", "").listAttributes("", "pa",
                    printerWanted, Scenarios.REQUESTED));
            break;
        case "save":
            comm.saveNativeDocAttrs(new String[] {"1.0.10175.1.3.15.0"});
            Scenarios.step("save", () -> {
                comm.saveNativeDocAttrs(new String[] {Scenarios.JOB_NAME});
                return null;
            });
            Scenarios.step("jobs", jobs);
            break;
        default:
            System.out.println("unknown step " + step);
        }
    }

    // hidden HOST PORT STEP: run through Hidden, with a class of the client missing: a document
    // that cannot be opened (the server's script breaks off), a print, a job made in steps.
    static void hidden(String step) {
        OCommDestination pa = new OCommDestination("pa", "");
        OAttribute[] onPa = {Scenarios.attribute(PRINTER, "pa")};
        switch (step) {
        case "add":
            OCommJob known = new OCommJob();
            known._localJobID = "1";
            Scenarios.step(step, () -> known.addDocument(new ByteArrayInputStream(new byte[] {
                'x'}), NONE, NONE, "late.txt"));
            break;
        case "print":
            Scenarios.step(step, () -> pa.printJob(onPa, new ByteArrayInputStream(new byte[] {
                'x'}), "x.txt", null) == null);
            break;
        case "create":
            OCommJob job = new OCommJob();
            Scenarios.step(step, () -> job.createJobOnServer(onPa, null) + " " + job._localJobID);
            break;
        default:
            System.out.println("unknown step " + step);
        }
    }

    // full heap create HOST PORT: a job made in one step with the heap free, then with the
    // heap full, where the identifier the server gives it cannot be made a Java string.
    static void fullHeapCreate() {
        for (boolean full : new boolean[] {false, true}) {
            OCommJob job = new OCommJob();
            Object answer = null;
            Throwable raised = null;
            Object[] ballast = full ? fill() : null;
            try {
                answer = job.createJobOnServer(NONE, null);
            } catch (Throwable e) {
                raised = e;
            }
            ballast = null;
            String line = raised != null ? "raised " + Scenarios.raised(raised)
                    : "answered " + answer + " " + job._localJobID;
            System.out.println("create " + (full ? "full: " : "free: ") + line);
            System.out.flush();
        }
    }

    static String shown(OCommObject[] found, StringBuffer errors) {
        if (found == null)
            return "null";
        int nulls = 0;
        for (OCommObject o : found)
            nulls += o == null ? 1 : 0;
        String first = found.length > 0 && found[0] != null ? found[0].name : "-";
        String last = found.length > 0 && found[found.length - 1] != null
                ? found[found.length - 1].name : "-";
        return found.length + " " + first + ".." + last + " nulls=" + nulls + " errors="
                + Scenarios.text(errors.toString());
    }

    // Streams that keep reading nothing, and a document without a name.
    static void print() {
        OCommDestination p1 = new OCommDestination("p1", "");
        OAttribute[] onP1 = {Scenarios.attribute(PRINTER, "p1")};
        int many = Integer.parseInt(System.getProperty("emptyReads", "1000000"));
        Scenarios.step("print empty reads", () -> p1.printJob(onP1, new EmptyReads(many),
                "empty.txt", null) == null);
        OCommJob job = new OCommJob();
        Scenarios.step("add empty reads", () -> job.createJobOnServer(onP1, null)
                && job.addDocument(new EmptyReads(many), NONE, NONE, "empty.txt"));
        Scenarios.step("print few empty reads", () -> Scenarios.valueOf(p1.printJob(onP1,
                new EmptyReads(5), "five.txt", null), PRINTER));
        Scenarios.step("print null name", () -> p1.printJob(onP1, new ByteArrayInputStream(
                new byte[] {'x'}), null, null) == null);
        OCommJob named = new OCommJob();
        Scenarios.step("add null name", () -> named.createJobOnServer(onP1, null)
                && named.addDocument(new ByteArrayInputStream(new byte[] {'x'}), NONE, NONE,
                        null));
    }
}
