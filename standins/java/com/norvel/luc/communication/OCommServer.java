package com.norvel.luc.communication;

public class OCommServer extends OCommObject {
    public OCommServer(String name, String server) {
        super(name, server);
    }

    public native OAttribute[] listAttributes(String server, String name, OAttribute[] requested,
            String requestAttribute) throws Exception;

    public native void sendAttributesToServer(String server, String name, OAttribute[] attributes)
            throws Exception;
}
