package com.norvel.luc.communication;

public class OCommTransform extends OCommObject {
    public OCommTransform(String name, String server) {
        super(name, server);
    }

    public native void create(String server, String name, OAttribute[] attributes)
            throws Exception;

    public native void delete(String server, String name) throws Exception;

    public native OAttribute[] listAttributes(String server, String name, OAttribute[] requested,
            String requestAttribute) throws Exception;

    public native void sendAttributesToServer(String server, String name, OAttribute[] attributes)
            throws Exception;
}
