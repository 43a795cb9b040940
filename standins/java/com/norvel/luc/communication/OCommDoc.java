package com.norvel.luc.communication;

import java.util.ArrayList;
import java.util.List;

/** One document of a found job. */
public class OCommDoc {
    public final String server;
    public final List<OAttribute> attributes = new ArrayList<>();

    public OCommDoc(String server) {
        this.server = server;
    }

    public void addAttribute(OAttribute attribute) {
        attributes.add(attribute);
    }
}
