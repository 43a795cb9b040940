import com.norvel.luc.communication.OAttribute;
import com.norvel.luc.communication.OCommDestination;
import com.norvel.luc.communication.OCommJob;
import com.norvel.luc.communication.OCommObject;
import com.norvel.luc.communication.OCommServer;

/**
 * natives HOST PORT JOB OTHER_JOB PRINTER SERVER: every job, destination and server operation
 * native once, on the named objects, each step printed as Scenarios prints it.
 */
public class NativeCalls {
    static final String DESCRIPTION = Scenarios.DESCRIPTION;
    static final String MESSAGE = Scenarios.MESSAGE;

    interface Call {
        void run() throws Exception;
    }

    static void call(String label, Call c) {
        Scenarios.step(label, () -> {
            c.run();
            return null;
        });
    }

    static void run(String[] a) {
        OCommObject comm = new OCommObject();
        call("connect", () -> comm.connectToServer(a[1], a[2]));
        final String job = a[3], other = a[4], printer = a[5], server = a[6];
        OAttribute[] wanted = Scenarios.attributes(new OAttribute(DESCRIPTION));
        OAttribute[] described = Scenarios.attributes(Scenarios.attribute(DESCRIPTION, "changed"));

        OCommJob j = new OCommJob(job, "");
        call("job pause", () -> j.pause("", job, MESSAGE, "lunch"));
        call("job resume", () -> j.resume("", job));
        call("job promote", () -> j.promote("", job));
        call("job reorder after", () -> j.reorderToJob("", job, other, true));
        call("job reorder before", () -> j.reorderToJob("", job, other, false));
        call("job reorder to printer", () -> j.reorderToPrinter("", job, printer));
        call("job resubmit", () -> j.resubmit("", job, printer));
        call("job set", () -> j.sendAttributesToServer("", job, described));
        call("job delete", () -> j.delete("", job, MESSAGE, "gone"));

        OCommDestination d = new OCommDestination(printer, "");
        call("destination disable", () -> d.disable("", printer));
        call("destination enable", () -> d.enable("", printer));
        call("destination pause job", () -> d.pauseJob("", printer, MESSAGE, "jam"));
        call("destination shutdown", () -> d.shutdown("", printer, MESSAGE, "night",
                "1.0.10175.1.3.2.3", "now"));
        call("destination space", () -> d.space("", printer, MESSAGE, "back",
                "1.0.10175.1.3.2.4", "2"));
        call("destination create", () -> d.create("", printer + "x", described));
        call("destination delete", () -> d.delete("", printer + "x"));
        call("destination create DD", () -> d.createDD("", printer + "d", described));
        call("destination set DD", () -> d.sendDDAttributesToServer("", printer + "d", described));
        call("destination delete DD", () -> d.deleteDD("", printer + "d"));
        call("destination create DJ", () -> d.createDJ("", printer + "j", described));
        call("destination set DJ", () -> d.sendDJAttributesToServer("", printer + "j", described));
        call("destination delete DJ", () -> d.deleteDJ("", printer + "j"));

        OAttribute[] onPrinter = Scenarios.attributes(Scenarios.attribute(Scenarios.PRINTER,
                printer));
        Scenarios.step("print job", () -> {
            OAttribute[] printed = d.printJob(onPrinter,
                    new java.io.ByteArrayInputStream(new byte[] {'h', 'i'}), "hi.txt", null);
            return printed == null ? "no job" : Scenarios.valueOf(printed, Scenarios.PRINTER);
        });
        OCommJob made = new OCommJob();
        Scenarios.step("create job", () -> made.createJobOnServer(onPrinter, null));

        OCommServer s = new OCommServer(server, "");
        call("server set", () -> s.sendAttributesToServer("", server, described));
        Scenarios.step("server list", () -> Scenarios.valueOf(s.listAttributes("", server, wanted,
                Scenarios.REQUESTED), DESCRIPTION));
    }
}
