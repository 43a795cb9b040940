package com.norvel.luc.communication;

import java.io.InputStream;

/** A printer (destination), with its initial-value document (DD) and job (DJ). */
public class OCommDestination extends OCommObject {
    public OCommDestination(String name, String server) {
        super(name, server);
    }

    public native void create(String server, String name, OAttribute[] attributes)
            throws Exception;

    public native void createDD(String server, String name, OAttribute[] attributes)
            throws Exception;

    public native void createDJ(String server, String name, OAttribute[] attributes)
            throws Exception;

    public native void delete(String server, String name) throws Exception;

    public native void deleteDD(String server, String name) throws Exception;

    public native void deleteDJ(String server, String name) throws Exception;

    public native void disable(String server, String name) throws Exception;

    public native void enable(String server, String name) throws Exception;

    public native OAttribute[] listAttributes(String server, String name, OAttribute[] requested,
            String requestAttribute) throws Exception;

    public native void pause(String server, String name, String id1, String value1, String id2,
            String value2) throws Exception;

    public native void pauseJob(String server, String name, String id, String value)
            throws Exception;

    public native void resume(String server, String name) throws Exception;

    public native void sendAttributesToServer(String server, String name, OAttribute[] attributes)
            throws Exception;

    public native void sendDDAttributesToServer(String server, String name,
            OAttribute[] attributes) throws Exception;

    public native void sendDJAttributesToServer(String server, String name,
            OAttribute[] attributes) throws Exception;

    public native void shutdown(String server, String name, String id1, String value1, String id2,
            String value2) throws Exception;

    public native void space(String server, String name, String id1, String value1, String id2,
            String value2) throws Exception;

    public native OAttribute[] printJob(OAttribute[] jobAttributes, InputStream data,
            String documentName, Object unused) throws Exception;
}
