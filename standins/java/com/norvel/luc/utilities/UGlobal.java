package com.norvel.luc.utilities;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/** The Java client's text table, of which the bridge asks only the "Error_" texts. */
public class UGlobal {
    private static final Map<String, String> TEXTS = Map.ofEntries(
            Map.entry("Error_4", "The operation is not supported for this object."),
            Map.entry("Error_70", "The client is out of memory."),
            Map.entry("Error_140", "The file cannot be accessed."),
            Map.entry("Error_314", "No socket could be created."),
            Map.entry("Error_448", "The server binding is not valid."),
            Map.entry("Error_449", "The local host name is not available."),
            Map.entry("Error_450", "The server's host address is not available."),
            Map.entry("Error_451", "The event service was not found."),
            Map.entry("Error_452", "The print server cannot be reached."),
            Map.entry("Error_629", "The server refused the request."),
            Map.entry("Error_901", "The server failed."));

    /** The keys asked for, in order. */
    public static final List<String> asked = new ArrayList<>();

    public static synchronized String getText(String key) {
        asked.add(key);
        return TEXTS.get(key);
    }
}
