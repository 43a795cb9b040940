package com.norvel.luc.communication;

import java.util.ArrayList;
import java.util.List;

/**
 * A server object as the Java client holds it, and the natives that act on no single object.
 * The client library is loaded by name ("xnclntif" unless the property xn.library names
 * another build).
 */
public class OCommObject {
    static {
        System.loadLibrary(System.getProperty("xn.library", "xnclntif"));
    }

    public final String name;
    public final String server;
    public final List<OAttribute> attributes = new ArrayList<>();

    public OCommObject() {
        this(null, null);
    }

    public OCommObject(String name, String server) {
        this.name = name;
        this.server = server;
    }

    public void addAttribute(OAttribute attribute) {
        attributes.add(attribute);
    }

    public native void connectToServer(String host, String port) throws Exception;

    public native OCommObject[] findObjects(String server, String[] names, String destination,
            String objectClass, OAttribute[] requested, String filter, StringBuffer errorText)
            throws Exception;

    public native OCommObject[] findObjects2(String server, String[] names, String destination,
            String objectClass, OAttribute[] requested, OAttribute[] selection, String filter,
            StringBuffer errorText) throws Exception;

    public native int getClientInterfaceVersion() throws Exception;

    public native OEvent getEvent() throws Exception;

    public native void registerForEvents(String[] serverNames, boolean on) throws Exception;

    public native void saveNativeDocAttrs(String[] identifiers);

    public native void saveNoMemoryText(String text);

    public native void setIgnoreUnavailablePrinterAttributes(boolean on);

    public native void setIgnoreUnavailableServerAttributes(boolean on);
}
