package com.norvel.luc.communication;

public class OCommAuxSheet extends OCommObject {
    public OCommAuxSheet(String name, String server) {
        super(name, server);
    }
}
