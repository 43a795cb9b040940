package com.norvel.luc.communication;

import java.io.InputStream;
import java.util.ArrayList;
import java.util.List;

/** A job; between the printing steps the server's job identifier is kept in _localJobID. */
public class OCommJob extends OCommObject {
    public String _localJobID;
    public final List<OCommDoc> documents = new ArrayList<>();

    public OCommJob() {
        super();
    }

    public OCommJob(String name, String server) {
        super(name, server);
    }

    public void addDocument(OCommDoc document) {
        documents.add(document);
    }

    public native boolean createJobOnServer(OAttribute[] jobAttributes, Object unused)
            throws Exception;

    public native boolean addDocument(InputStream data, OAttribute[] documentAttributes,
            OAttribute[] jobAttributes, String documentName) throws Exception;

    public native OAttribute[] printJob(OAttribute[] jobAttributes) throws Exception;

    public native void delete(String server, String name, String id, String value)
            throws Exception;

    public native OAttribute[] listAttributes(String server, String name, OAttribute[] requested,
            String requestAttribute) throws Exception;

    public native void pause(String server, String name, String id, String value)
            throws Exception;

    public native void promote(String server, String name) throws Exception;

    public native void reorderToJob(String server, String name, String job, boolean after)
            throws Exception;

    public native void reorderToPrinter(String server, String name, String printer)
            throws Exception;

    public native void resubmit(String server, String name, String printer) throws Exception;

    public native void resume(String server, String name) throws Exception;

    public native void sendAttributesToServer(String server, String name, OAttribute[] attributes)
            throws Exception;
}
