package com.norvel.luc.communication;

import java.util.ArrayList;
import java.util.List;

/** A server event as the bridge delivers it; keeps what it receives. */
public class OEvent {
    public final String id;
    public final String text;
    public final List<OAttribute> attributes = new ArrayList<>();
    public final List<String> inserts = new ArrayList<>();

    public OEvent(String id, String text) {
        this.id = id;
        this.text = text;
    }

    public void addAttribute(OAttribute attribute) {
        attributes.add(attribute);
    }

    public void addInsert(String insert) {
        inserts.add(insert);
    }
}
