import com.norvel.luc.communication.OAttribute;
import com.norvel.luc.communication.OCommObject;

/**
 * xnbench's Java finder: the jobs of one printer found through OCommObject.findObjects, each
 * with the attributes asked for, in a JVM of its own. Arguments: host, port, printer, rounds.
 * Prints "first S best S objects N", the seconds of the first call and of the best call.
 */
public class FindBench {
    static final String JOB_CLASS = "1.0.10175.1.3.1";
    static final String[] WANTED = {"1.0.10175.1.3.1.0", "1.0.10175.1.3.1.1", "1.0.10175.1.3.1.2",
        "1.0.10175.1.3.1.43", "1.0.10175.1.3.1.200", "1.0.10175.1.3.1.31", "1.0.10175.1.3.15.0",
        "1.0.10175.1.3.1.107"};

    public static void main(String[] args) throws Exception {
        System.loadLibrary("xnclntif");
        OCommObject comm = new OCommObject();
        comm.connectToServer(args[0], args[1]);
        // The document's own attributes stay with the documents.
        comm.saveNativeDocAttrs(new String[] {"1.0.10175.1.3.15.0", "1.0.10175.1.3.1.107"});
        OAttribute[] wanted = new OAttribute[WANTED.length];
        for (int i = 0; i < WANTED.length; ++i)
            wanted[i] = new OAttribute(WANTED[i]);
        int rounds = Integer.parseInt(args[3]);
        double first = -1, best = 1e30;
        int objects = 0;
        for (int round = 0; round < rounds; ++round) {
            StringBuffer errors = new StringBuffer();
            long start = System.nanoTime();
            OCommObject[] found = comm.findObjects("", null, args[2], JOB_CLASS, wanted, "", errors);
            double seconds = (System.nanoTime() - start) / 1e9;
            if (found == null || errors.length() > 0) {
                System.err.println("FindBench: the search failed: " + errors);
                System.exit(1);
            }
            objects = found.length;
            if (first < 0)
                first = seconds;
            best = Math.min(best, seconds);
        }
        System.out.printf("first %f best %f objects %d%n", first, best, objects);
    }
}
